// The library's WebAssembly module as the page uses it: files decoded into documents whose
// pictures stay in the module's memory, pictures and files written, the codec's messages.

export const Kind = {
  Other: 0, Gob: 1, Lfd: 2, Bm: 3, Fme: 4, Wax: 5, Delt: 6, Anim: 7, Film: 8,
  Palette: 9, PltPalette: 10, Colormap: 11, Picture: 12, Png: 100,
};

export const kindNames = {
  [Kind.Other]: 'file', [Kind.Gob]: 'GOB', [Kind.Lfd]: 'LFD', [Kind.Bm]: 'BM', [Kind.Fme]: 'FME', [Kind.Wax]: 'WAX',
  [Kind.Delt]: 'DELT', [Kind.Anim]: 'ANIM', [Kind.Film]: 'FILM', [Kind.Palette]: 'palette', [Kind.PltPalette]: 'PLT',
  [Kind.Colormap]: 'CMP', [Kind.Picture]: 'picture', [Kind.Png]: 'PNG',
};

const byExtension = {
  gob: Kind.Gob, lfd: Kind.Lfd, bm: Kind.Bm, fme: Kind.Fme, wax: Kind.Wax, dlt: Kind.Delt, del: Kind.Delt,
  anm: Kind.Anim, ani: Kind.Anim, flm: Kind.Film, pal: Kind.Palette, act: Kind.Palette, gpl: Kind.Palette,
  plt: Kind.PltPalette, cmp: Kind.Colormap, bmp: Kind.Picture, pcx: Kind.Picture, png: Kind.Png,
};

// The kind of a file by its name's extension, as gfxdump picks its mode.
export function kindOfName(name) {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? Kind.Other : byExtension[name.slice(dot + 1).toLowerCase()] ?? Kind.Other;
}

const byLfdType = { DELT: Kind.Delt, ANIM: Kind.Anim, FILM: Kind.Film, PLTT: Kind.PltPalette };

// The kind of an LFD member by its type.
export function kindOfLfdType(type) {
  return byLfdType[type.toUpperCase()] ?? Kind.Other;
}

// Whether documents of the kind hold pictures.
export function isPictureKind(kind) {
  return [Kind.Bm, Kind.Fme, Kind.Wax, Kind.Delt, Kind.Anim, Kind.Picture, Kind.Png].includes(kind);
}

const utf8 = new TextDecoder();
const toUtf8 = new TextEncoder();

export class Gfxkit {
  constructor(module) {
    this.module = module;
    this.maxPixels = module._gk_max_pixels();
    this.formats = JSON.parse(this.text(module._gk_formats()));
    this.defaultPalette = this.heap(module._gk_default_palette(), 768).slice();
  }

  // The module's memory, anew each time: it is replaced when it grows.
  heap(pointer, size) {
    return this.module.HEAPU8.subarray(pointer, pointer + size);
  }

    text(pointer) {
    const heap = this.module.HEAPU8;
    const end = heap.indexOf(0, pointer);
    return utf8.decode(heap.subarray(pointer, end < 0 ? heap.length : end));
  }

  // bytes copied into the module's memory: {pointer, size, free()}.
  copyIn(bytes) {
    const pointer = this.module._malloc(Math.max(1, bytes.length));
    if (pointer === 0) throw new Error('Low memory');
    this.heap(pointer, bytes.length).set(bytes);
    return { pointer, size: bytes.length, free: () => this.module._free(pointer) };
  }

    // The name a document is decoded under, in a buffer of the module's kept for it: an archive's
  // members are decoded one after another, each under its own name.
  nameInModule(name) {
    const bytes = toUtf8.encode(`${name}\0`);
    if (!this.nameBuffer || this.nameBuffer.size < bytes.length) {
      if (this.nameBuffer) this.module._free(this.nameBuffer.pointer);
      const size = Math.max(64, bytes.length);
      const pointer = this.module._malloc(size);
      if (pointer === 0) throw new Error('Low memory');
      this.nameBuffer = { pointer, size };
    }
    this.heap(this.nameBuffer.pointer, bytes.length).set(bytes);
    return this.nameBuffer.pointer;
  }

  // A string in the module's memory, ended by a zero byte, for the length of use.
  withText(text, use) {
        return this.withBytes(toUtf8.encode(`${text}\0`), use);
  }

  // The document of size bytes at pointer (module memory) decoded as kind; name (upper case, as
  // the programs name files) is for its messages.
    decodeAt(kind, pointer, size, name, background = 0) {
    const id = this.module._gk_decode(kind, pointer, size, background, this.nameInModule(name));
    const info = JSON.parse(this.text(this.module._gk_describe(id)));
    return new GfxDocument(this, id, info);
  }

  decode(kind, bytes, name, background = 0) {
    const block = this.copyIn(bytes);
    try {
      return this.decodeAt(kind, block.pointer, block.size, name, background);
    } finally {
      block.free();
    }
  }

  output() {
    return this.heap(this.module._gk_output(), this.module._gk_output_size()).slice();
  }

  withBytes(bytes, use) {
    const block = bytes ? this.copyIn(bytes) : null;
    try {
      return use(block ? block.pointer : 0, block ? block.size : 0);
    } finally {
      if (block) block.free();
    }
  }

  // A picture of a document as a 256-colour BMP in the palette.
  encodeBmp(doc, index, palette) {
    return this.withBytes(palette, (p) => (this.module._gk_encode_bmp(doc.id, index, p) ? this.output() : null));
  }

  // What gfxdump /m (sprdump /m for a WAX) writes for the document named input: {pictures,
  // makefile, lines}; for an archive its members' names in folder.
  dumpFiles(doc, input, folder = '') {
    return this.withText(input, (i) => this.withText(folder, (f) => JSON.parse(this.text(this.module._gk_dump_files(doc.id, i, f)))));
  }

  // Every picture of an archive as a dump would leave it, for a zip: the members as gfxdump /m
  // splits them (into members/, with the archive's makefile), and for each member with
  // pictures a folder of its own with its pictures as BMPs in the palette and the makefile
  // gfxdump or sprdump writes for it. The makefiles name no palette, so that packing them keeps
  // the pictures' indices: gfxpack and sprpack give the members back byte for byte.
  archiveDump(record, palette) {
    const files = [];
    const archive = this.dumpFiles(record.head.doc, record.name.toUpperCase(), 'MEMBERS');
    const text = (lines) => new TextEncoder().encode(lines.map((line) => `${line}\r\n`).join(''));
    files.push({ name: archive.makefile, bytes: text(archive.lines) });
    record.entries.forEach((entry, i) => {
      const fileName = archive.pictures[i];
      files.push({ name: `members/${fileName}`, bytes: entry.bytes() });
      if (!entry.doc || entry.doc.info.error || !entry.doc.id || entry.doc.pictures.length === 0) return;
      const dump = this.dumpFiles(entry.doc, fileName.toUpperCase());
      if (!dump) return;
      const folder = `pictures/${fileName.toLowerCase()}/`;
      dump.pictures.forEach((picture, j) => {
        const bmp = this.encodeBmp(entry.doc, j, palette);
        if (bmp) files.push({ name: folder + picture, bytes: bmp });
      });
      files.push({ name: folder + dump.makefile, bytes: text(dump.lines) });
    });
    return files;
  }

  // The messages of the page's PNG reader's faults.
  pngMessage(error) {
    const messages = JSON.parse(this.text(this.module._gk_png_messages(error.detail?.needed ?? 0, error.detail?.limit ?? 0)));
    return messages[error.code] ?? error.code;
  }

  // Converts a picture to a game file as gfxpack does. source: {bytes} a BMP or PCX file, or
  // {width, height, indices, palette} / {width, height, rgba} decoded by the page (top row
  // first). options: {output: 'bm'|'fme'|'delt', palette (768 bytes or null), transparency,
  // compression, plainCell, solid, allowLight, background, inputName, outputName}.
  // Returns {bytes (null after an error), lines: [{severity, text}]}.
  convert(source, options) {
    let form = 0, bytes = source.bytes;
    if (source.indices) {
      form = 1;
      bytes = new Uint8Array(source.indices.length + 768);
      bytes.set(source.indices);
      bytes.set(source.palette.subarray(0, 768), source.indices.length);
    } else if (source.rgba) {
      form = 2;
      bytes = source.rgba;
    }
    const outputs = { bm: 0, fme: 1, delt: 2 };
    return this.withText(options.inputName, (inputName) => this.withText(options.outputName, (outputName) =>
      this.withBytes(bytes, (pointer, size) => this.withBytes(options.palette, (palette) => {
        const answer = JSON.parse(this.text(this.module._gk_convert(
          pointer, size, form, source.width ?? 0, source.height ?? 0, palette, outputs[options.output],
          options.transparency ?? 0x36, options.compression ?? 0, options.plainCell ? 1 : 0, options.solid ? 1 : 0,
          options.allowLight ? 1 : 0, options.background ?? 0, inputName, outputName)));
        const failed = answer.lines.some((line) => line.severity === 2);
        return { bytes: failed ? null : this.output(), lines: answer.lines };
      }))));
  }
}

// A decoded file; its pictures' pixels live in the module's memory until release().
export class GfxDocument {
  constructor(gfxkit, id, info) {
    this.gfxkit = gfxkit;
    this.id = id;
    this.info = info;
  }

  get pictures() {
    return this.info.pictures;
  }

  // Picture i's indices, bottom row first, as the library keeps them.
  pixels(i) {
    const p = this.info.pictures[i];
    return this.gfxkit.heap(p.pixels, p.width * p.height);
  }

  // Picture i's stored-pixel mask (DELT and ANIM), or null.
  stored(i) {
    const p = this.info.pictures[i];
    return p.stored ? this.gfxkit.heap(p.stored, p.width * p.height) : null;
  }

  rgba(i) {
    const p = this.info.pictures[i];
    return p.rgba ? this.gfxkit.heap(p.rgba, p.width * p.height * 4) : null;
  }

  // A palette document's 768 bytes; a colormap's 8192.
  palette() {
    return this.info.rgb ? this.gfxkit.heap(this.info.rgb, 768).slice() : null;
  }

  // A picture file's own palette (BMP, PCX); null for the game's files, which have none.
  ownPalette() {
    return this.info.kind === Kind.Picture && this.info.palette ? this.gfxkit.heap(this.info.palette, 768) : null;
  }

  colormap() {
    return this.info.tables ? this.gfxkit.heap(this.info.tables, 8192).slice() : null;
  }

  release() {
    this.gfxkit.module._gk_release(this.id);
  }
}

// Loads the module: from gfxkit.wasm beside the page, or from the bytes the single-file page
// carries.
export async function loadGfxkit() {
  const options = {};
  const inline = document.getElementById('gfxkit-wasm');
  if (inline) {
    const text = atob(inline.textContent.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    options.wasmBinary = bytes;
  }
  return new Gfxkit(await globalThis.createGfxkit(options));
}
