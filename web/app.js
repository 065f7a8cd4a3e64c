// The page: files opened by picking or dropping them, a gallery of their pictures (an archive's
// members each on a card), a viewer, saving, and the conversion of a picture to a game file.
// Everything is decoded and written by the library, in the WebAssembly module.
import { Kind, kindNames, kindOfName, kindOfLfdType, isPictureKind, loadGfxkit } from './gfxkit-api.js';
import { decodePng, encodePng, isPng, PngError } from './png.js';
import { zipStored } from './zip.js';

const $ = (id) => document.getElementById(id);
const stats = { opens: [] };
let gfx = null;
const palettes = [];  // {name, rgb}
const colormaps = []; // {name, tables}
let colormapChoice = -1;
const groups = [];    // every opened file or archive: {name, entries, archive}
let current = null;   // what the viewer shows
let pending = Promise.resolve();
const page = { stats, ready: null, idle: () => pending, groups, palettes, colormaps };
window.gfxkitPage = page;

// The programs name files as they are named on disk (their DOS console in upper case).
const programName = (name) => name;
// Names as a stored path may carry them: the part after the last separator.
const leafName = (name) => name.split(/[\\/]/).pop();

function sizeText(bytes) {
  if (bytes < 10000) return `${bytes} bytes`;
  if (bytes < 10 << 20) return `${(bytes / 1024).toFixed(1)} KiB`;
  return `${(bytes / 1048576).toFixed(1)} MiB`;
}

function status(text) {
  $('status').textContent = text;
}

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
const breather = () => new Promise((resolve) => setTimeout(resolve, 0));

// Colours.

function selectedPalette() {
  const i = Number($('palette').value);
  return (palettes[i] ?? palettes[0]).rgb;
}

function lightLevel() {
  return Number($('light').value);
}

// The 256 colours as canvas pixels (RGBA in memory order); colour 0 see-through when asked. A
// picture file (BMP, PCX) shows its own palette.
function colourTable(zeroTransparent, own = null) {
  const rgb = own ?? selectedPalette();
  const table = new Uint32Array(256);
  const map = !own && colormapChoice >= 0 ? colormaps[colormapChoice].tables : null;
  const level = lightLevel();
  for (let i = 0; i < 256; i++) {
    const c = map ? map[level * 256 + i] : i;
    table[i] = (255 << 24 | rgb[3 * c + 2] << 16 | rgb[3 * c + 1] << 8 | rgb[3 * c]) >>> 0;
  }
  if (zeroTransparent) table[0] = 0;
  return table;
}

function refreshPaletteList(select) {
  const box = $('palette');
  const keep = select ?? Number(box.value);
  box.replaceChildren(...palettes.map((p, i) => new Option(p.name, String(i))));
  box.value = String(Math.min(keep, palettes.length - 1));
}

function addPalette(name, rgb) {
  palettes.push({ name, rgb });
  return palettes.length - 1;
}

function addColormap(name, tables) {
  colormaps.push({ name, tables });
  if (colormapChoice < 0) colormapChoice = colormaps.length - 1;
  $('light-box').hidden = false;
}

// Pictures.

// Draws picture index of the document on the canvas at its own size, mirrored when flip.
function drawPicture(canvas, doc, index, flip = false, tables = {}) {
  const p = doc.pictures[index];
  canvas.width = Math.max(1, p.width);
  canvas.height = Math.max(1, p.height);
  if (p.width === 0 || p.height === 0) return;
  const context = canvas.getContext('2d');
  const image = context.createImageData(p.width, p.height);
  const out = new Uint32Array(image.data.buffer);
  const w = p.width, h = p.height;
  const rgba = doc.rgba(index);
  if (rgba) {
    // A true-colour picture (a 24-bit BMP) as it is; the library keeps rows bottom first.
    for (let y = 0; y < h; y++) image.data.set(rgba.subarray((h - 1 - y) * w * 4, (h - y) * w * 4), y * w * 4);
  } else {
    const own = doc.ownPalette?.();
    const table = own ? colourTable(false, own) : p.zeroTransparent ? (tables.clear ??= colourTable(true)) : (tables.solid ??= colourTable(false));
    const pixels = doc.pixels(index), stored = doc.stored(index);
    for (let y = 0; y < h; y++) {
      const from = (h - 1 - y) * w, to = y * w;
      for (let x = 0; x < w; x++) {
        const at = from + (flip ? w - 1 - x : x);
        out[to + x] = stored && !stored[at] ? 0 : table[pixels[at]];
      }
    }
  }
  context.putImageData(image, 0, 0);
}

// Picture index's indices top row first, for a PNG.
function topRowsFirst(doc, index) {
  const p = doc.pictures[index];
  const pixels = doc.pixels(index);
  const out = new Uint8Array(p.width * p.height);
  for (let y = 0; y < p.height; y++) out.set(pixels.subarray((p.height - 1 - y) * p.width, (p.height - y) * p.width), y * p.width);
  return out;
}

// Entries: a file, or a member of an archive, with its decoded document.

function entryMessages(entry) {
  if (entry.pngError) return [{ severity: 2, text: `Error: ${entry.pngError} file: ${programName(entry.name)}` }];
  return entry.doc ? entry.doc.info.messages : [];
}

function kindLabel(entry) {
  if (entry.kind !== Kind.Other) return kindNames[entry.kind];
  if (entry.type) return entry.type;
  const dot = entry.name.lastIndexOf('.');
  return dot < 0 ? 'file' : entry.name.slice(dot + 1).toUpperCase();
}

function thumbnailIndex(entry) {
  const info = entry.doc?.info;
  if (!info || info.pictures.length === 0) return -1;
  return 0;
}

function drawThumbnail(entry, tables) {
  const box = entry.card.querySelector('.thumb');
  const index = thumbnailIndex(entry);
  if (index < 0) {
    box.className = 'thumb text';
    box.textContent = kindLabel(entry);
    return;
  }
  let canvas = box.querySelector('canvas');
  if (!canvas) {
    box.className = 'thumb checker';
    box.replaceChildren(canvas = document.createElement('canvas'));
  }
  drawPicture(canvas, entry.doc, index, false, tables);
  // Small pictures by whole steps, so that their pixels stay square; big ones down to the box.
  const fit = Math.min(100 / canvas.width, 88 / canvas.height);
  const scale = fit >= 1 ? Math.floor(fit) : fit;
  canvas.style.width = `${canvas.width * scale}px`;
  canvas.style.height = `${canvas.height * scale}px`;
}

function makeCard(entry) {
  const card = document.createElement('div');
  card.className = 'card';
  card.tabIndex = 0;
  const thumb = document.createElement('div');
  thumb.className = 'thumb text';
  const name = document.createElement('div');
  name.className = 'name';
  name.textContent = entry.name;
  name.title = entry.name;
  const meta = document.createElement('div');
  meta.className = 'meta';
  const info = entry.doc?.info;
  let detail = '';
  if (info?.pictures.length > 1) detail = `, ${info.pictures.length} pictures`;
  else if (info?.pictures.length === 1) detail = `, ${info.pictures[0].width} × ${info.pictures[0].height}`;
  else if (info?.members) detail = `, ${info.members.length} members`;
  meta.textContent = `${kindLabel(entry)}, ${sizeText(entry.size)}${detail}`;
  card.append(thumb, name, meta);
  const messages = entryMessages(entry);
  for (const line of messages) {
    const text = document.createElement('div');
    text.className = line.severity === 2 ? 'message' : 'message warning';
    text.textContent = line.text;
    card.append(text);
  }
  if (messages.some((line) => line.severity === 2)) card.classList.add('damaged');
  card.addEventListener('click', () => show(entry));
  card.addEventListener('keydown', (event) => { if (event.key === 'Enter') show(entry); });
  entry.card = card;
  return card;
}

function makeGroup(title, subtitle) {
  const section = document.createElement('section');
  section.className = 'group';
  const head = document.createElement('div');
  head.className = 'group-head';
  const h = document.createElement('h3');
  h.textContent = title;
  const count = document.createElement('span');
  count.className = 'count';
  count.textContent = subtitle;
  head.append(h, count);
  const cards = document.createElement('div');
  cards.className = 'cards';
  section.append(head, cards);
  $('hint').hidden = true;
  $('gallery').append(section);
  return { section, cards, count };
}

// Decodes the entry's bytes (at pointer in the module's memory) by its kind.
function decodeEntry(entry, pointer) {
  if (entry.kind === Kind.Other || entry.kind === Kind.Png) return;
  const started = performance.now();
  entry.doc = gfx.decodeAt(entry.kind, pointer, entry.size, programName(leafName(entry.name)));
  stats.decodeMs += performance.now() - started;
  const info = entry.doc.info;
  if (info.error) return;
  if (entry.kind === Kind.Palette || entry.kind === Kind.PltPalette) entry.paletteIndex = addPalette(entry.label, entry.doc.palette());
  if (entry.kind === Kind.Colormap) addColormap(entry.label, entry.doc.colormap());
}

async function decodePngEntry(entry) {
  try {
    entry.png = await decodePng(entry.bytes(), { maxPixels: gfx.maxPixels });
    entry.doc = pngDocument(entry.png);
  } catch (error) {
    if (!(error instanceof PngError)) throw error;
    entry.pngError = gfx.pngMessage(error);
  }
}

// Opening files.

async function openArchive(file, bytes, kind) {
  const block = gfx.copyIn(bytes);
  const archive = { name: file.name, bytes, block };
  const head = { name: file.name, size: bytes.length, kind, bytes: () => bytes };
  decodeEntry(head, block.pointer);
  const members = head.doc.info.members ?? [];
  const group = makeGroup(file.name, `${kindNames[kind]}, ${sizeText(bytes.length)}, ${members.length} members`);
  const entries = members.map((m) => {
    const entryKind = kind === Kind.Lfd ? kindOfLfdType(m.type) : kindOfName(m.name);
    const name = kind === Kind.Lfd ? `${m.name}.${m.type}` : m.name;
    return {
      name, type: m.type, size: m.size, kind: entryKind, archive, member: m, label: `${file.name}: ${name}`,
      bytes: () => bytes.subarray(m.offset, m.offset + m.size),
    };
  });
  const record = { name: file.name, kind, head, entries, archive, group };
  groups.push(record);
  if (head.doc.info.error) {
    // A damaged archive: one card, with the programs' message.
    group.cards.append(makeCard(head));
    return record;
  }
  // Palettes and colormaps first, so that the pictures are drawn in the archive's colours.
  const firstPalette = palettes.length;
  for (const entry of entries)
    if ([Kind.Palette, Kind.PltPalette, Kind.Colormap].includes(entry.kind)) decodeEntry(entry, block.pointer + entry.member.offset);
  if (palettes.length > firstPalette) refreshPaletteList(firstPalette);
  else refreshPaletteList();
  let slice = performance.now();
  const tables = {};
  for (const entry of entries) {
    if (!entry.doc && entry.kind !== Kind.Png) decodeEntry(entry, block.pointer + entry.member.offset);
    if (entry.kind === Kind.Png) await decodePngEntry(entry);
    group.cards.append(makeCard(entry));
    drawThumbnail(entry, tables);
    // A long archive leaves the page free to answer between slices.
    if (performance.now() - slice > 40) {
      await breather();
      slice = performance.now();
    }
  }
  return record;
}

async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let kind = kindOfName(file.name);
  if (kind === Kind.Other && isPng(bytes)) kind = Kind.Png;
  if (kind === Kind.Gob || kind === Kind.Lfd) return openArchive(file, bytes, kind);
  const entry = { name: file.name, size: bytes.length, kind, label: file.name, bytes: () => bytes };
  let loose = groups.find((g) => g.loose);
  if (!loose) {
    loose = { name: 'Files', loose: true, entries: [], group: makeGroup('Files', '') };
    groups.push(loose);
  }
  if (kind === Kind.Png) {
    await decodePngEntry(entry);
  } else if (kind !== Kind.Other) {
    gfx.withBytes(bytes, (pointer) => decodeEntry(entry, pointer));
  }
  if (entry.paletteIndex !== undefined) refreshPaletteList(entry.paletteIndex);
  loose.entries.push(entry);
  loose.group.cards.append(makeCard(entry));
  loose.group.count.textContent = `${loose.entries.length} opened`;
  drawThumbnail(entry, {});
  return loose;
}

function openFiles(files) {
  pending = pending.then(async () => {
    for (const file of files) {
      const started = performance.now();
      stats.decodeMs = 0;
      status(`Opening ${file.name}…`);
      const record = await openFile(file);
      await nextFrame();
      const ms = performance.now() - started;
      const members = record.archive ? record.entries.length : 1;
      stats.opens.push({ name: file.name, members, ms, decodeMs: stats.decodeMs });
      status(`${file.name}: ${members} ${members === 1 ? 'file' : 'members'} in ${Math.round(ms)} ms`);
    }
    redrawAll();
  }).catch((error) => {
    status(`Error: ${error.message}`);
    console.error(error);
  });
  return pending;
}

function redrawAll() {
  const tables = {};
  for (const group of groups) {
    for (const entry of group.entries) if (entry.card) drawThumbnail(entry, tables);
    if (group.head?.card) drawThumbnail(group.head, tables);
  }
  if (current) drawCurrent();
}

// The viewer.

function pictureFrames(entry) {
  const info = entry.doc?.info;
  if (!info) return { frames: [], rate: 0 };
  const all = info.pictures.map((_, i) => ({ picture: i, flip: false }));
  if (entry.kind === Kind.Bm) return { frames: all, rate: info.multiple ? info.frameRate : 0 };
  if (entry.kind === Kind.Anim) return { frames: all, rate: 10 };  // as the preview plays an ANIM
  return { frames: all, rate: 0 };
}

// The frames of a WAX entry seen from direction view, in its sequence's order.
function waxFrames(info, entryIndex, view) {
  const e = info.entries[entryIndex];
  if (!e) return [];
  const seq = info.seqs[e.seqs[view]];
  if (!seq) return [];
  const frames = [];
  for (const f of seq) {
    if (f < 0) break;
    const frame = info.frames[f];
    if (frame && frame.cell >= 0) frames.push({ picture: frame.cell, flip: frame.flip !== 0, frame });
  }
  return frames;
}

// Whether the entry's 32 directions are 8 views of 4 slots each.
function eightViews(e) {
  const slot = (v, i) => (4 * v + 30 + i) % 32;
  for (let v = 0; v < 8; v++) for (let i = 1; i < 4; i++) if (e.seqs[slot(v, i)] !== e.seqs[slot(v, 0)]) return false;
  return true;
}

function stopPlaying() {
  if (current?.timer) clearTimeout(current.timer);
  if (current) current.timer = null;
  $('play').textContent = 'Play';
}

function play() {
  if (!current || current.rate <= 0 || current.frames.length < 2) return;
  $('play').textContent = 'Pause';
  const tick = () => {
    current.position = (current.position + 1) % current.frames.length;
    drawCurrent();
    current.timer = setTimeout(tick, 1000 / current.rate);
  };
  current.timer = setTimeout(tick, 1000 / current.rate);
}

function setWaxFrames() {
  const info = current.entry.doc.info;
  current.frames = waxFrames(info, current.waxEntry, current.view);
  current.rate = info.entries[current.waxEntry]?.fr ?? 0;
  current.position = Math.min(current.position, Math.max(0, current.frames.length - 1));
  $('wax-view').textContent = `view ${current.view}`;
}

function drawCurrent() {
  const { entry } = current;
  const canvas = $('view');
  const frame = current.frames[current.position];
  $('stage').classList.toggle('hidden', !frame);
  if (frame) {
    drawPicture(canvas, entry.doc, frame.picture, frame.flip);
    const zoom = Number($('zoom').value);
    canvas.style.width = `${canvas.width * zoom}px`;
    canvas.style.height = `${canvas.height * zoom}px`;
  }
  $('frame-place').textContent = current.frames.length ? `${current.position + 1}/${current.frames.length}` : 'no frames';
  $('rate').textContent = current.rate > 0 ? `${current.rate}/s` : current.frames.length > 1 ? 'by hand' : '';
  const p = frame ? entry.doc.info.pictures[frame.picture] : null;
  const lines = [`${kindLabel(entry)}, ${sizeText(entry.size)}`];
  if (p) lines.push(`${p.width} × ${p.height} pixels${frame.flip ? ', mirrored (flip)' : ''}`);
  const info = entry.doc?.info;
  if (info && entry.kind === Kind.Bm && info.transparency.length) {
    const t = info.transparency[frame ? frame.picture : 0];
    lines.push(info.multiple ? (info.switch ? 'switch' : `animated, ${info.frameRate} frames a second`) : `compression ${info.compression}`);
    lines.push(`transparency byte $${t.toString(16).toUpperCase().padStart(2, '0')}${t & 8 ? ' (transparent)' : ''}`);
  }
  if (info && entry.kind === Kind.Fme) lines.push(`shifts ${info.xshift}, ${info.yshift}; flip ${info.flip}; ${info.compressed ? 'coded' : 'plain'}`);
  if (frame?.frame) lines.push(`x ${frame.frame.x}, y ${frame.frame.y}`);
  if (info?.placement) lines.push(`placed at ${info.placement[0]}, ${info.placement[1]}`);
  $('view-info').textContent = lines.join('\n');
}

function show(entry) {
  stopPlaying();
  for (const card of document.querySelectorAll('.card.selected')) card.classList.remove('selected');
  entry.card?.classList.add('selected');
  const info = entry.doc?.info;
  current = { entry, frames: [], position: 0, rate: 0, timer: null, waxEntry: 0, view: 0 };
  $('viewer').hidden = false;
  $('view-title').textContent = entry.label ?? entry.name;
  const messages = $('view-messages');
  messages.replaceChildren(...entryMessages(entry).map((line) => {
    const div = document.createElement('div');
    div.className = `s${line.severity}`;
    div.textContent = line.text;
    return div;
  }));
  const isWax = entry.kind === Kind.Wax && info && info.entries?.length > 0;
  $('wax-controls').hidden = !isWax;
  if (isWax) {
    $('wax-entry').replaceChildren(...info.entries.map((e, i) => new Option(`${i} (${e.fr}/s)`, String(i))));
    setWaxFrames();
  } else {
    Object.assign(current, pictureFrames(entry));
  }
  $('frame-controls').hidden = current.frames.length < 2 && !isWax;
  const film = entry.kind === Kind.Film && info;
  $('film-text').hidden = !film;
  if (film) $('film-text').textContent = info.lines.join('\n');
  const pictureKind = isPictureKind(entry.kind) && current.frames.length > 0;
  $('save-bmp').disabled = !pictureKind || entry.kind === Kind.Png;
  $('save-png').disabled = !pictureKind || entry.kind === Kind.Png;
  $('save-all').hidden = !entry.archive;
  drawCurrent();
}

// A PNG decoded by the page, shaped as a document of one picture.
function pngDocument(png) {
  const { width, height } = png;
  const pixels = new Uint8Array(width * height);
  let rgba = null;
  if (png.indexed) {
    for (let y = 0; y < height; y++) pixels.set(png.indices.subarray(y * width, (y + 1) * width), (height - 1 - y) * width);
  } else {
    rgba = new Uint8Array(width * height * 4);
    for (let y = 0; y < height; y++) rgba.set(png.rgba.subarray(y * width * 4, (y + 1) * width * 4), (height - 1 - y) * width * 4);
  }
  return {
    info: { pictures: [{ width, height, zeroTransparent: false }], messages: [] },
    pixels: () => pixels, stored: () => null, rgba: () => rgba, ownPalette: () => png.palette, png,
  };
}

// Saving.

function download(name, data, type = 'application/octet-stream') {
  const blob = data instanceof Blob ? data : new Blob([data], { type });
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function baseName(name) {
  const leaf = leafName(name);
  const dot = leaf.lastIndexOf('.');
  return (dot < 0 ? leaf : leaf.slice(0, dot)).toLowerCase();
}

function currentPictureName(ext) {
  const { entry } = current;
  const suffix = current.frames.length > 1 ? String(current.position).padStart(2, '0') : '';
  return `${baseName(entry.member ? entry.member.name : entry.name)}${suffix}${ext}`;
}

async function savePng() {
  const frame = current.frames[current.position];
  const { doc } = current.entry;
  if (doc.rgba(frame.picture)) {
    $('view').toBlob((blob) => download(currentPictureName('.png'), blob), 'image/png');
    return;
  }
  const p = doc.pictures[frame.picture];
  const palette = doc.ownPalette?.()?.slice() ?? selectedPalette();
  download(currentPictureName('.png'), await encodePng(p.width, p.height, topRowsFirst(doc, frame.picture), palette));
}

function saveBmp() {
  const frame = current.frames[current.position];
  const { doc } = current.entry;
  const bytes = gfx.encodeBmp(doc, frame.picture, doc.ownPalette?.()?.slice() ?? selectedPalette());
  if (bytes) download(currentPictureName('.bmp'), bytes, 'image/bmp');
}

function saveFile() {
  const { entry } = current;
  const name = entry.member ? leafName(entry.kind === Kind.Lfd ? entry.name : entry.member.name) : entry.name;
  download(name, entry.bytes());
}

// Every picture of the archive as BMPs in a zip, with the makefiles gfxdump and sprdump write
// with /m, and the other members as they are, so that gfxpack and sprpack rebuild them.
function saveAll() {
  const record = groups.find((g) => g.archive === current.entry.archive);
  download(`${baseName(record.name)}.zip`, zipStored(gfx.archiveDump(record, selectedPalette())));
}

// Converting.

let convertSource = null;

async function pickConvertFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  convertSource = { name: file.name, bytes };
  $('convert-messages').replaceChildren();
  if (isPng(bytes)) {
    try {
      convertSource.png = await decodePng(bytes, { maxPixels: gfx.maxPixels });
    } catch (error) {
      if (!(error instanceof PngError)) throw error;
      convertSource.error = `Error: ${gfx.pngMessage(error)} file: ${programName(file.name)}`;
    }
  }
  $('convert-name').textContent = file.name;
  $('convert-run').disabled = false;
  if (convertSource.error) showConvertLines([{ severity: 2, text: convertSource.error }]);
}

function showConvertLines(lines) {
  $('convert-messages').replaceChildren(...lines.map((line) => {
    const div = document.createElement('div');
    div.className = `s${line.severity}`;
    div.textContent = line.text;
    return div;
  }));
}

const outputs = {
  'bm-simple': { output: 'bm', ext: '.bm' },
  'bm-transparent': { output: 'bm', ext: '.bm', transparency: 0x3e },
  'bm-rle': { output: 'bm', ext: '.bm', compression: 1 },
  'bm-zero': { output: 'bm', ext: '.bm', compression: 2 },
  fme: { output: 'fme', ext: '.fme' },
  'fme-plain': { output: 'fme', ext: '.fme', plainCell: true },
  delt: { output: 'delt', ext: '.dlt' },
};

function runConvert() {
  if (!convertSource || convertSource.error) return;
  const choice = outputs[$('convert-output').value];
  const outputName = `${baseName(convertSource.name)}${choice.ext}`;
  const png = convertSource.png;
  const source = png ? (png.indexed ? { width: png.width, height: png.height, indices: png.indices, palette: png.palette }
    : { width: png.width, height: png.height, rgba: png.rgba }) : { bytes: convertSource.bytes };
  const result = gfx.convert(source, {
    ...choice,
    palette: $('convert-keep').checked ? null : selectedPalette(),
    solid: $('convert-solid').checked,
    allowLight: $('convert-light').checked,
    background: Number($('convert-background').value) & 255,
    inputName: leafName(convertSource.name),
    outputName,
  });
  showConvertLines(result.lines);
  if (result.bytes) download(outputName, result.bytes);
}

// Wiring.

function wire() {
  $('open').addEventListener('change', (event) => {
    openFiles([...event.target.files]);
    event.target.value = '';
  });
  $('palette-pick').addEventListener('click', () => $('palette-file').click());
  $('palette-file').addEventListener('change', (event) => {
    openFiles([...event.target.files]);
    event.target.value = '';
  });
  $('palette').addEventListener('change', redrawAll);
  $('light').addEventListener('input', () => {
    $('light-value').textContent = $('light').value;
    redrawAll();
  });
  $('zoom').addEventListener('change', () => current && drawCurrent());
  $('prev').addEventListener('click', () => {
    if (!current?.frames.length) return;
    stopPlaying();
    current.position = (current.position + current.frames.length - 1) % current.frames.length;
    drawCurrent();
  });
  $('next').addEventListener('click', () => {
    if (!current?.frames.length) return;
    stopPlaying();
    current.position = (current.position + 1) % current.frames.length;
    drawCurrent();
  });
  $('play').addEventListener('click', () => (current?.timer ? stopPlaying() : play()));
  $('wax-entry').addEventListener('change', () => {
    current.waxEntry = Number($('wax-entry').value);
    current.position = 0;
    setWaxFrames();
    drawCurrent();
  });
  const turn = (step) => {
    const e = current.entry.doc.info.entries[current.waxEntry];
    const by = eightViews(e) ? 4 : 1;
    current.view = (current.view + 32 + step * by) % 32;
    setWaxFrames();
    drawCurrent();
  };
  $('turn-left').addEventListener('click', () => turn(-1));
  $('turn-right').addEventListener('click', () => turn(1));
  $('save-png').addEventListener('click', savePng);
  $('save-bmp').addEventListener('click', saveBmp);
  $('save-file').addEventListener('click', saveFile);
  $('save-all').addEventListener('click', saveAll);
  $('convert-file').addEventListener('change', (event) => {
    if (event.target.files[0]) pickConvertFile(event.target.files[0]);
    event.target.value = '';
  });
  $('convert-run').addEventListener('click', runConvert);

  let depth = 0;
  window.addEventListener('dragenter', (event) => {
    event.preventDefault();
    depth++;
    $('drop-veil').hidden = false;
  });
  window.addEventListener('dragleave', () => {
    if (--depth <= 0) $('drop-veil').hidden = true;
  });
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    depth = 0;
    $('drop-veil').hidden = true;
    const files = [...event.dataTransfer.files];
    if (event.target.closest?.('#convert') && files[0]) pickConvertFile(files[0]);
    else openFiles(files);
  });
}

page.ready = (async () => {
  gfx = await loadGfxkit();
  page.gfxkit = gfx;
  addPalette('Default palette', gfx.defaultPalette);
  refreshPaletteList(0);
  wire();
  const png = gfx.formats.find((f) => f.extension === '.png');
  status(`Ready. PNG through the browser${png && !png.available ? ' (the module has no PNG codec of its own)' : ''}.`);
})();
page.openFiles = openFiles;
// Decodes every member of the group'th archive opened again, passes times, as the native timer
// does: {medianMs, fastestMs, pictures}.
page.timeDecode = (group, passes) => {
  const record = groups.filter((g) => g.archive)[group];
  const times = [];
  let pictures = 0;
  for (let pass = 0; pass < passes; pass++) {
    pictures = 0;
    const started = performance.now();
    for (const entry of record.entries) {
      if (entry.kind === Kind.Other || entry.kind === Kind.Png) continue;
      const doc = gfx.decodeAt(entry.kind, record.archive.block.pointer + entry.member.offset, entry.size, entry.member.name);
      pictures += doc.pictures.length;
      doc.release();
    }
    times.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  return { medianMs: times[Math.floor(times.length / 2)], fastestMs: times[0], pictures };
};
page.show = show;
