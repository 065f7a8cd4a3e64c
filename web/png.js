// PNG pictures through the browser's own zlib (DecompressionStream and CompressionStream): the
// WebAssembly module has no zlib. Reading keeps a palette picture's indices, which a canvas
// would turn into colours, and true-colour samples as stored (a canvas keeps colours multiplied
// by their alpha); the rules are the library's (16-bit samples by their high byte, grey scaled
// to 8 bits, tRNS for grey and RGB pictures, not for palette ones). Writing gives the 8-bit
// indexed PNG the programs write.
import { crc32 } from './zip.js';

const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

// A fault of a PNG file, named as the library names it (its CodecError).
export class PngError extends Error {
  constructor(code, detail = {}) {
    super(code);
    this.code = code;
    this.detail = detail;
  }
}

export function isPng(bytes) {
  return bytes.length >= 8 && signature.every((b, i) => bytes[i] === b);
}

async function inflate(data) {
  const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate'));
  try {
    return new Uint8Array(await new Response(stream).arrayBuffer());
  } catch {
    throw new PngError('DamagedPng');
  }
}

async function deflate(data) {
  const stream = new Blob([data]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

const channelsOf = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };
const depthsOf = { 0: [1, 2, 4, 8, 16], 2: [8, 16], 3: [1, 2, 4, 8], 4: [8, 16], 6: [8, 16] };
// Adam7: each pass's first column and row, and its steps.
const passes = [
  [0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2],
];

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the filters of a pass of rows in place (data from offset, rowBytes + 1 bytes a row);
// returns the offset after them.
function unfilter(data, offset, rows, rowBytes, bpp) {
  let prior = -1;
  for (let y = 0; y < rows; y++) {
    const filter = data[offset];
    if (filter > 4) throw new PngError('DamagedPng');
    const row = offset + 1;
    for (let i = 0; i < rowBytes; i++) {
      const left = i >= bpp ? data[row + i - bpp] : 0;
      const up = prior >= 0 ? data[prior + i] : 0;
      const corner = prior >= 0 && i >= bpp ? data[prior + i - bpp] : 0;
      let v = data[row + i];
      if (filter === 1) v += left;
      else if (filter === 2) v += up;
      else if (filter === 3) v += (left + up) >> 1;
      else if (filter === 4) v += paeth(left, up, corner);
      data[row + i] = v;
    }
    prior = row;
    offset = row + rowBytes;
  }
  return offset;
}

// A PNG file read: {width, height, indexed, indices, palette, rgba}, rows top row first:
// indices (a byte a pixel) and palette (768 bytes) for a palette picture, rgba for the others.
// limits: {maxPixels}. Throws PngError.
export async function decodePng(bytes, limits = {}) {
  if (!isPng(bytes)) throw new PngError('NotPng');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = 8, header = null, palette = null, trns = null;
  const idat = [];
  let ended = false;
  while (!ended) {
    if (at + 12 > bytes.length) throw new PngError('ReadFault');
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    if (length > 0x7fffffff || at + 12 + length > bytes.length) throw new PngError('ReadFault');
    const data = bytes.subarray(at + 8, at + 8 + length);
    const critical = (bytes[at + 4] & 0x20) === 0;
    if (critical && crc32(bytes.subarray(at + 4, at + 8 + length)) !== view.getUint32(at + 8 + length))
      throw new PngError('DamagedPng');
    if (header === null && type !== 'IHDR') throw new PngError('DamagedPng');
    if (type === 'IHDR') {
      if (header !== null || length !== 13) throw new PngError('DamagedPng');
      const h = new DataView(data.buffer, data.byteOffset, 13);
      header = {
        width: h.getUint32(0), height: h.getUint32(4), depth: data[8], colour: data[9],
        compression: data[10], filter: data[11], interlace: data[12],
      };
      const { width, height, depth, colour } = header;
      if (width === 0 || height === 0 || width > 0x7fffffff || height > 0x7fffffff || !(colour in depthsOf) ||
          !depthsOf[colour].includes(depth) || header.compression !== 0 || header.filter !== 0 || header.interlace > 1)
        throw new PngError('DamagedPng');
      if (width > 65535 || height > 65535) throw new PngError('PictureTooBig');
      const pixels = width * height;
      if (limits.maxPixels !== undefined && pixels > limits.maxPixels)
        throw new PngError('TooLarge', { needed: pixels, limit: limits.maxPixels });
    } else if (type === 'PLTE') {
      if (length % 3 !== 0 || length === 0 || length > 768) throw new PngError('DamagedPng');
      palette = new Uint8Array(768);
      palette.set(data);
    } else if (type === 'tRNS') {
      trns = data.slice();
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      ended = true;
    } else if (critical) {
      throw new PngError('DamagedPng');
    }
    at += 12 + length;
  }
  if (idat.length === 0 || (header.colour === 3 && palette === null)) throw new PngError('DamagedPng');
  const joined = new Uint8Array(idat.reduce((n, part) => n + part.length, 0));
  idat.reduce((at, part) => (joined.set(part, at), at + part.length), 0);
  const raw = await inflate(joined);
  return unpack(header, raw, palette, trns);
}

function unpack(header, raw, palette, trns) {
  const { width, height, depth, colour, interlace } = header;
  const channels = channelsOf[colour];
  const bitsPerPixel = channels * depth;
  const bpp = Math.max(1, bitsPerPixel >> 3);
  const indexed = colour === 3;
  const out = new Uint8Array(width * height * (indexed ? 1 : 4));
  const maxSample = (1 << depth) - 1;
  // The tRNS key of a grey or RGB picture, compared with the samples as stored.
  let key = null;
  if (trns && colour === 0 && trns.length >= 2) key = [(trns[0] << 8) | trns[1]];
  if (trns && colour === 2 && trns.length >= 6)
    key = [(trns[0] << 8) | trns[1], (trns[2] << 8) | trns[3], (trns[4] << 8) | trns[5]];

  const sample = (data, rowStart, x, c) => {
    if (depth === 8) return data[rowStart + x * channels + c];
    if (depth === 16) {
      const i = rowStart + 2 * (x * channels + c);
      return (data[i] << 8) | data[i + 1];
    }
    const bit = x * depth;
    return (data[rowStart + (bit >> 3)] >> (8 - depth - (bit & 7))) & maxSample;
  };
  const to8 = (v) => (depth === 16 ? v >> 8 : depth < 8 ? Math.round((v * 255) / maxSample) : v);

  const put = (data, rowStart, x, px, py) => {
    const p = py * width + px;
    if (indexed) {
      out[p] = sample(data, rowStart, x, 0);
      return;
    }
    const o = 4 * p;
    if (colour === 0 || colour === 4) {
      const g = sample(data, rowStart, x, 0);
      out[o] = out[o + 1] = out[o + 2] = to8(g);
      out[o + 3] = colour === 4 ? to8(sample(data, rowStart, x, 1)) : key && g === key[0] ? 0 : 255;
    } else {
      const r = sample(data, rowStart, x, 0), g = sample(data, rowStart, x, 1), b = sample(data, rowStart, x, 2);
      out[o] = to8(r);
      out[o + 1] = to8(g);
      out[o + 2] = to8(b);
      out[o + 3] = colour === 6 ? to8(sample(data, rowStart, x, 3)) : key && r === key[0] && g === key[1] && b === key[2] ? 0 : 255;
    }
  };

  let offset = 0;
  const layout = interlace ? passes : [[0, 0, 1, 1]];
  for (const [x0, y0, dx, dy] of layout) {
    const passWidth = Math.ceil((width - x0) / dx), passHeight = Math.ceil((height - y0) / dy);
    if (passWidth <= 0 || passHeight <= 0) continue;
    const rowBytes = Math.ceil((passWidth * bitsPerPixel) / 8);
    if (offset + passHeight * (rowBytes + 1) > raw.length) throw new PngError('DamagedPng');
    const start = offset;
    offset = unfilter(raw, offset, passHeight, rowBytes, bpp);
    for (let y = 0; y < passHeight; y++) {
      const rowStart = start + y * (rowBytes + 1) + 1;
      for (let x = 0; x < passWidth; x++) put(raw, rowStart, x, x0 + x * dx, y0 + y * dy);
    }
  }
  return indexed ? { width, height, indexed, indices: out, palette } : { width, height, indexed, rgba: out };
}

function chunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

// An 8-bit indexed PNG of width x height indices (top row first) and a 768-byte palette, every
// row unfiltered, as the programs write indexed pictures.
export async function encodePng(width, height, indices, palette) {
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header[8] = 8;
  header[9] = 3;
  const rows = new Uint8Array((width + 1) * height);
  for (let y = 0; y < height; y++) rows.set(indices.subarray(y * width, (y + 1) * width), y * (width + 1) + 1);
  const parts = [new Uint8Array(signature), chunk('IHDR', header), chunk('PLTE', palette.subarray(0, 768)),
    chunk('IDAT', await deflate(rows)), chunk('IEND', new Uint8Array(0))];
  return new Blob(parts, { type: 'image/png' });
}
