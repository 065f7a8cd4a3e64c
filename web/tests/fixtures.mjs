// The browser test's files, made in its folder: pictures and palettes written here from bytes,
// the game's files packed from them by gfxpack and sprpack, damaged copies, and PNGs of every
// colour type for the conversions.
import { mkdirSync, readFileSync, writeFileSync, copyFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync, crc32 } from 'node:zlib';

// An 8-bit BMP of width x height, pixel (x, y from the top) f(x, y), with palette (768 bytes).
export function bmpBytes(width, height, f, palette) {
  const stride = (width + 3) & ~3;
  const offset = 14 + 40 + 1024;
  const out = Buffer.alloc(offset + stride * height);
  out.write('BM', 0, 'latin1');
  out.writeUInt32LE(out.length, 2);
  out.writeUInt32LE(offset, 10);
  out.writeUInt32LE(40, 14);
  out.writeInt32LE(width, 18);
  out.writeInt32LE(height, 22);
  out.writeUInt16LE(1, 26);
  out.writeUInt16LE(8, 28);
  out.writeUInt32LE(stride * height, 34);
  out.writeUInt32LE(256, 46);
  for (let i = 0; i < 256; i++) {
    out[54 + 4 * i] = palette[3 * i + 2];
    out[55 + 4 * i] = palette[3 * i + 1];
    out[56 + 4 * i] = palette[3 * i];
  }
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) out[offset + (height - 1 - y) * stride + x] = f(x, y) & 255;
  return out;
}

// An 8-bit BMP read back: {width, height, indices (top row first), palette (768 bytes)}.
export function readBmp(bytes) {
  const offset = bytes.readUInt32LE(10), header = bytes.readUInt32LE(14);
  const width = bytes.readInt32LE(18), height = bytes.readInt32LE(22);
  if (bytes.readUInt16LE(28) !== 8) throw new Error('not an 8-bit BMP');
  const colours = bytes.readUInt32LE(46) || 256;
  const palette = new Uint8Array(768);
  for (let i = 0; i < colours; i++) {
    palette[3 * i] = bytes[14 + header + 4 * i + 2];
    palette[3 * i + 1] = bytes[14 + header + 4 * i + 1];
    palette[3 * i + 2] = bytes[14 + header + 4 * i];
  }
  const stride = (width + 3) & ~3, rows = Math.abs(height);
  const indices = new Uint8Array(width * rows);
  for (let y = 0; y < rows; y++) {
    const from = offset + (height > 0 ? rows - 1 - y : y) * stride;
    indices.set(bytes.subarray(from, from + width), y * width);
  }
  return { width, height: rows, indices, palette };
}

// The members of a zip of stored members.
export function readZip(bytes) {
  const members = [];
  let at = 0;
  while (bytes.readUInt32LE(at) === 0x04034b50) {
    if (bytes.readUInt16LE(at + 8) !== 0) throw new Error('a compressed member');
    const size = bytes.readUInt32LE(at + 18), nameLength = bytes.readUInt16LE(at + 26), extra = bytes.readUInt16LE(at + 28);
    const name = bytes.subarray(at + 30, at + 30 + nameLength).toString('utf8');
    const start = at + 30 + nameLength + extra;
    const data = bytes.subarray(start, start + size);
    if (crc32(data) !== bytes.readUInt32LE(at + 14)) throw new Error(`${name}: CRC`);
    members.push({ name, bytes: data });
    at = start + size;
  }
  if (bytes.readUInt32LE(at) !== 0x02014b50) throw new Error('no central directory after the members');
  return members;
}

// PNGs: every filter type in turn, optionally interlaced (Adam7).
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
  return Buffer.concat([head, data, crc]);
}

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function filterRows(rows, rowBytes, bpp, firstFilter) {
  const out = [];
  rows.forEach((row, y) => {
    const filter = (firstFilter + y) % 5;
    const prior = y > 0 ? rows[y - 1] : Buffer.alloc(rowBytes);
    const f = Buffer.alloc(rowBytes + 1);
    f[0] = filter;
    for (let i = 0; i < rowBytes; i++) {
      const a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
      const predicted = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      f[i + 1] = (row[i] - predicted) & 255;
    }
    out.push(f);
  });
  return out;
}

const adam7 = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];

// samples(x, y) gives a pixel's samples (channels of depth bits).
export function pngBytes({ width, height, depth, colour, interlace = false, samples, plte, trns }) {
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colour];
  const bits = channels * depth, bpp = Math.max(1, bits >> 3);
  const packRow = (xs, y) => {
    const rowBytes = Math.ceil((xs.length * bits) / 8);
    const row = Buffer.alloc(rowBytes);
    let bit = 0;
    for (const x of xs)
      for (const s of samples(x, y)) {
        if (depth === 16) row.writeUInt16BE(s, bit >> 3);
        else if (depth === 8) row[bit >> 3] = s;
        else row[bit >> 3] |= s << (8 - depth - (bit & 7));
        bit += depth;
      }
    return row;
  };
  const parts = [];
  for (const [x0, y0, dx, dy] of interlace ? adam7 : [[0, 0, 1, 1]]) {
    const xs = [], ys = [];
    for (let x = x0; x < width; x += dx) xs.push(x);
    for (let y = y0; y < height; y += dy) ys.push(y);
    if (!xs.length || !ys.length) continue;
    const rows = ys.map((y) => packRow(xs, y));
    parts.push(...filterRows(rows, rows[0].length, bpp, parts.length));
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = depth;
  ihdr[9] = colour;
  ihdr[12] = interlace ? 1 : 0;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    ...(plte ? [chunk('PLTE', Buffer.from(plte))] : []), ...(trns ? [chunk('tRNS', Buffer.from(trns))] : []),
    chunk('IDAT', deflateSync(Buffer.concat(parts))), chunk('IEND', Buffer.alloc(0))]);
}

// The level palette: 256 distinct colours, 6-bit components.
export const gamePal = Buffer.from(Array.from({ length: 256 }, (_, i) => [(i & 3) * 21, ((i >> 2) & 7) * 9, (i >> 5) * 9]).flat());
const palette8 = Buffer.from(gamePal.map((v) => v * 4));

const pattern = (seed) => (x, y) => {
  const v = (x * (3 + seed) + y * (5 + 2 * seed) + seed * 11) % 97;
  return v < 25 ? 0 : 32 + ((v * 7 + seed * 13) % 224);
};

// Pictures to look at, in the level palette's colours (red 0..3, green and blue 0..7).
const colour = (r, g, b) => r | g << 2 | b << 5;
const art = [
  // Bricks, the mortar see-through.
  [64, 64, (x, y) => {
    const row = y >> 3, shift = row % 2 ? 8 : 0;
    if (y % 8 === 7 || (x + shift) % 16 === 15) return 0;
    return colour(3, 2 + ((x + shift) >> 4) % 2, 1 + (row % 3));
  }],
  // A spinner's four frames: a bar turning in a ring.
  ...[0, 1, 2, 3].map((frame) => [24, 32, (x, y) => {
    const dx = x - 11.5, dy = y - 15.5, r = Math.hypot(dx, dy);
    const angle = (frame * Math.PI) / 4, along = dx * Math.cos(angle) + dy * Math.sin(angle);
    const across = -dx * Math.sin(angle) + dy * Math.cos(angle);
    if (r > 9 && r < 11.5) return colour(1, 6, 7);
    if (Math.abs(across) < 1.6 && Math.abs(along) < 8) return colour(3, 7, 2);
    return 0;
  }]),
  // A guard: body, head and belt on nothing.
  [40, 56, (x, y) => {
    if (Math.hypot(x - 20, y - 10) < 7) return colour(3, 5, 3);
    if (Math.abs(x - 20) < 11 - Math.abs(y - 34) / 6 && y > 17 && y < 50) return y === 32 || y === 33 ? colour(0, 1, 1) : colour(0, 3, 6);
    if (y >= 50 && (Math.abs(x - 14) < 3 || Math.abs(x - 26) < 3)) return colour(0, 1, 2);
    return 0;
  }],
  // A briefing picture: a framed sky over hills.
  [120, 80, (x, y) => {
    if (x < 2 || y < 2 || x > 117 || y > 77) return colour(3, 6, 1);
    const hill = 50 + 8 * Math.sin(x / 9) + 5 * Math.sin(x / 4);
    if (y > hill) return colour(0, 2 + (y % 3 === 0 ? 1 : 0), 1);
    return colour(0, 1 + (y >> 4), 4 + Math.min(3, y >> 4));
  }],
  // A diamond, a sprite's side view.
  [20, 30, (x, y) => (Math.abs(x - 9.5) / 10 + Math.abs(y - 14.5) / 15 < 1 ? colour(2 + (x > 9 ? 1 : 0), 2, 5) : 0)],
];

export const smallGobMembers = ['wall.bm', 'spin.bm', 'lever.bm', 'guard.fme', 'robot.wax', 'game.pal', 'game.cmp', 'notes.txt', 'intro.flm'];
export const damaged = ['short.bm', 'notabm.bm', 'cut.fme', 'cut.anm', 'damaged.gob'];

const packerMakefile = `SIMPLE wall.bm
/t p0.bmp

ANIMATED spin.bm 4 8
p1.bmp
p2.bmp
p3.bmp
p4.bmp

SWITCH lever.bm
p1.bmp
/t p2.bmp

FRAME guard.fme
p5.bmp

DELT brief.dlt
p6.bmp

ANIM intro.anm 4
p1.bmp
p2.bmp
p3.bmp
p4.bmp

FILM intro.flm
2.5
>DELT title
*TIME* START
LAYER 3
END
>END

GOB small.gob ${smallGobMembers.length}
${smallGobMembers.join('\n')}

LFD brief.lfd 5
brief.dlt
intro.anm
game.plt
intro.flm
notes.txt

`;

const spriteMakefile = `WAX robot
PAL
WAXES 1
0: SEQ8=0,1,1,1,0,1,1,1 FR=12
SEQS 2
0: FRAMES=0,1
1: FRAMES=2
FRAMES 3
0: CELL=0
1: CELL=1
2: CELL=2 FLIP=1
CELLS 3
0: BMP=p1.bmp
1: BMP=p2.bmp
2: BMP=p7.bmp

`;

// Conversions: the picture, the page's output choice and options, gfxpack's switches, and the end of
// the line gfxpack prints as it writes.
export const conversions = [
  { name: 'an 8-bit BMP', picture: 'p5.bmp', output: 'bm-transparent', switches: ['/t'], writing: ': Transparent' },
  { name: 'RGBA with alpha', picture: 'rgba.png', output: 'bm-transparent', switches: ['/t'], writing: ': Transparent' },
  { name: 'indexed 8-bit', picture: 'indexed.png', output: 'fme', switches: ['/f'], writing: ': Compressed' },
  { name: 'grey 16-bit, interlaced', picture: 'grey16.png', output: 'bm-rle', switches: ['/c=1'], writing: ': Simple' },
  { name: 'RGB with a tRNS key, interlaced', picture: 'rgb-trns.png', output: 'delt', solid: true, background: 5, switches: ['/d', '/s', '/0=5'], writing: '' },
  { name: 'indexed 4-bit, indices kept', picture: 'indexed4.png', output: 'bm-zero', keep: true, switches: ['/c=2'], writing: ': Simple' },
  { name: 'grey and alpha, light colours', picture: 'grey-alpha.png', output: 'fme-plain', light: true, switches: ['/f', '/u', '/l'], writing: ': Uncompressed' },
];

function makePngs(work) {
  const w = (name, form) => writeFileSync(join(work, name), pngBytes(form));
  w('rgba.png', { width: 40, height: 30, depth: 8, colour: 6, samples: (x, y) => [(x * 37) & 255, (y * 53) & 255, (x * y * 7) & 255, (x + y) % 7 === 0 ? 0 : 255] });
  const plte = Array.from({ length: 180 * 3 }, (_, i) => (i * 41 + (i % 3) * 90) & 255);
  w('indexed.png', { width: 33, height: 20, depth: 8, colour: 3, plte, samples: (x, y) => [(x * 5 + y * 3) % 180] });
  w('grey16.png', { width: 21, height: 17, depth: 16, colour: 0, interlace: true, samples: (x, y) => [(x * 3001 + y * 977) & 0xffff] });
  w('rgb-trns.png', { width: 19, height: 23, depth: 8, colour: 2, interlace: true, trns: [0, 10, 0, 20, 0, 30],
    samples: (x, y) => ((x + y) % 5 === 0 ? [10, 20, 30] : [(x * 13) & 255, (y * 29) & 255, ((x ^ y) * 17) & 255]) });
  w('indexed4.png', { width: 15, height: 9, depth: 4, colour: 3, plte: Array.from({ length: 48 }, (_, i) => i * 5), samples: (x, y) => [(x + 2 * y) % 16] });
  w('grey-alpha.png', { width: 12, height: 14, depth: 8, colour: 4, samples: (x, y) => [(x * 21 + y * 3) & 255, y < 2 ? 0 : 255] });
  const damagedPng = readFileSync(join(work, 'rgba.png'));
  damagedPng[damagedPng.indexOf('IDAT') + 12] ^= 0x55;
  writeFileSync(join(work, 'damaged.png'), damagedPng);
}

// The level's light tables: level L darkens index i towards 0.
function colormap() {
  const out = Buffer.alloc(8192 + 256);
  for (let level = 0; level < 32; level++)
    for (let i = 0; i < 256; i++) out[level * 256 + i] = level === 31 ? i : Math.floor((i * level) / 31);
  return out;
}

// A game-sized GOB: 1,850 members, most of them walls of the sizes the game has, sprites, and a
// few palettes, colormaps and texts.
function makeGameGob(work, program) {
  const dir = join(work, 'big');
  mkdirSync(dir);
  const sizes = [[64, 64], [64, 128], [128, 128], [32, 64], [256, 256], [128, 64], [64, 32], [16, 16]];
  let blocks = '';
  sizes.forEach(([width, height], i) => {
    writeFileSync(join(dir, `w${i}.bmp`), bmpBytes(width, height, pattern(i + 3), palette8));
    blocks += `SIMPLE w${i}.bm\n${i % 2 ? '/t ' : ''}w${i}.bmp\n\n`;
  });
  writeFileSync(join(dir, 'f0.bmp'), bmpBytes(48, 64, pattern(20), palette8));
  blocks += 'FRAME f0.fme\nf0.bmp\n\n';
  writeFileSync(join(dir, 'walls.txt'), blocks);
  program('gfxpack', ['walls.txt'], dir);
  const members = [];
  const copy = (from, to) => {
    copyFileSync(join(dir, from), join(dir, to));
    members.push(to);
  };
  for (let i = 0; i < 1450; i++) copy(`w${i % sizes.length}.bm`, `t${String(i).padStart(4, '0')}.bm`);
  for (let i = 0; i < 300; i++) copy('f0.fme', `s${String(i).padStart(4, '0')}.fme`);
  for (let i = 0; i < 60; i++) {
    copyFileSync(join(work, 'robot.wax'), join(dir, `r${i}.wax`));
    members.push(`r${i}.wax`);
  }
  for (let i = 0; i < 40; i++) {
    const [from, ext] = [['game.pal', 'pal'], ['game.cmp', 'cmp'], ['notes.txt', 'txt']][i % 3];
    copyFileSync(join(work, from), join(dir, `x${i}.${ext}`));
    members.push(`x${i}.${ext}`);
  }
  writeFileSync(join(dir, 'game.txt'), `GOB game.gob ${members.length}\n${members.join('\n')}\n\n`);
  program('gfxpack', ['game.txt'], dir);
  copyFileSync(join(dir, 'game.gob'), join(work, 'game.gob'));
}

export function makeFixtures(work, program) {
  art.forEach(([width, height, f], i) => writeFileSync(join(work, `p${i}.bmp`), bmpBytes(width, height, f, palette8)));
  writeFileSync(join(work, 'game.pal'), gamePal);
  writeFileSync(join(work, 'game.cmp'), colormap());
  writeFileSync(join(work, 'notes.txt'), 'Not a picture: listed all the same.\r\n');
  program('gfxdump', ['game.pal', 'game.plt'], work);
  writeFileSync(join(work, 'robot.txt'), spriteMakefile);
  program('sprpack', ['robot.txt'], work);
  writeFileSync(join(work, 'small.txt'), packerMakefile);
  program('gfxpack', ['small.txt'], work);
  mkdirSync(join(work, 'filmdump'));
  copyFileSync(join(work, 'intro.flm'), join(work, 'filmdump', 'intro.flm'));
  program('gfxdump', ['intro.flm'], join(work, 'filmdump'));

  const cut = (from, to, length) => writeFileSync(join(work, to), readFileSync(join(work, from)).subarray(0, length));
  // Colour 0 stored: the DELT's background is 5.
  program('gfxpack', ['/d', '/0=5', 'p5.bmp', 'stored0.dlt'], work);
  // A DELT of ten bytes that claims 65535 x 65535 pixels.
  writeFileSync(join(work, 'huge.dlt'), Buffer.from([0, 0, 0, 0, 0xfe, 0xff, 0xfe, 0xff, 0, 0]));
  cut('wall.bm', 'short.bm', 40);
  writeFileSync(join(work, 'notabm.bm'), 'This is no BM file at all, only text.');
  cut('guard.fme', 'cut.fme', 30);
  cut('intro.anm', 'cut.anm', Math.floor(readFileSync(join(work, 'intro.anm')).length * 0.6));
  const gob = Buffer.from(readFileSync(join(work, 'small.gob')));
  gob.writeUInt32LE(gob.length + 100, 4);  // the directory past the end
  writeFileSync(join(work, 'damaged.gob'), gob);
  makePngs(work);
  makeGameGob(work, program);
}
