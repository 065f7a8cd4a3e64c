// The page in a real browser: Debian's Chromium, headless, driven by Playwright. The fixtures are
// made by the suite's own programs in a temporary folder; the page is served from its folder by a
// small server on 127.0.0.1, and opened as the single file from the disk.
//   node page.test.mjs --build <native build folder> --page <build>/wasm/web [--screenshot <png>]
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, mkdirSync, rmSync, readdirSync, copyFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, dirname, extname, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import * as fx from './fixtures.mjs';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, word, i, all) =>
  (word.startsWith('--') ? [...pairs, [word.slice(2), all[i + 1]]] : pairs), []));
const build = resolve(args.build);
const pageDir = resolve(args.page);
const work = mkdtempSync(join(tmpdir(), 'gfxkit-page-'));
const results = {};

// The suite's programs, with the POSIX console: errors on standard error, a status that says.
function program(name, tail, cwd) {
  return execFileSync(join(build, name), tail, { cwd, env: { ...process.env, GFXKIT_POSIX: '1' }, encoding: 'latin1', stdio: ['ignore', 'pipe', 'pipe'] });
}

function programError(name, tail, cwd) {
  try {
    program(name, tail, cwd);
  } catch (error) {
    return error.stderr.trim();
  }
  throw new Error(`${name} ${tail.join(' ')}: no error`);
}

// What a program run that succeeds says on standard error (its warnings).
function programWarnings(name, tail, cwd) {
  const run = spawnSync(join(build, name), tail, { cwd, env: { ...process.env, GFXKIT_POSIX: '1' }, encoding: 'latin1' });
  assert.equal(run.status, 0, run.stderr);
  return run.stderr.trim();
}

let server, origin, browser;

before(async () => {
  fx.makeFixtures(work, program);
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
  server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    if (name.includes('..')) return response.writeHead(403).end();
    try {
      const bytes = readFileSync(join(pageDir, name));
      response.writeHead(200, { 'content-type': types[extname(name)] ?? 'application/octet-stream' }).end(bytes);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  const lines = Object.entries(results).map(([k, v]) => `${k}: ${Number.isInteger(v) ? v : v.toFixed(2)}`);
  if (lines.length) console.log(`page measurements\n  ${lines.join('\n  ')}`);
  rmSync(work, { recursive: true, force: true });
});

async function openPage(url = `${origin}/index.html`) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(url);
  await page.evaluate(() => window.gfxkitPage.ready);
  return page;
}

async function open(page, ...names) {
  await page.setInputFiles('#open', names.map((n) => join(work, n)));
  await page.evaluate(() => window.gfxkitPage.idle());
}

// The cards of the group'th file or archive opened (from 0).
const cardsOf = (page, group) => page.$$eval('.group', (groups, i) => [...groups[i].querySelectorAll('.card')].map((c) => ({
  name: c.querySelector('.name').textContent, meta: c.querySelector('.meta').textContent,
  messages: [...c.querySelectorAll('.message')].map((m) => m.textContent), canvas: !!c.querySelector('canvas'),
})), group);

const viewPixels = (page) => page.evaluate(() => {
  const canvas = document.getElementById('view');
  return { width: canvas.width, height: canvas.height, data: Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data) };
});

async function clickCard(page, name) {
  await page.click(`.card:has(.name:text-is("${name}"))`);
}

async function download(page, click) {
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

describe('the gallery', () => {
  test('a GOB shows a card for every member, with its name, size and kind', async () => {
    const page = await openPage();
    await open(page, 'small.gob');
    const cards = await cardsOf(page, 0);
    const members = fx.smallGobMembers;
    assert.equal(cards.length, members.length);
    assert.deepEqual(cards.map((c) => c.name), members.map((m) => m.toUpperCase()));
    const sizes = members.map((m) => readFileSync(join(work, m)).length);
    cards.forEach((card, i) => assert.match(card.meta, new RegExp(`^\\S+, ${sizes[i]} bytes`), card.name));
    const kinds = cards.map((c) => c.meta.split(',')[0]);
    assert.deepEqual(kinds, ['BM', 'BM', 'BM', 'FME', 'WAX', 'palette', 'CMP', 'TXT', 'FILM']);
    // Pictures get a thumbnail; the palette, colormap, text and FILM a label.
    assert.deepEqual(cards.map((c) => c.canvas), [true, true, true, true, true, false, false, false, false]);
    assert.equal(await page.$eval('#palette', (s) => s.selectedOptions[0].textContent), 'small.gob: GAME.PAL');
    assert.equal(await page.isHidden('#light-box'), false);
    assert.deepEqual(page.errors, []);
    if (args.screenshot) {
      await clickCard(page, 'SPIN.BM');
      await page.selectOption('#zoom', '6');
      await page.screenshot({ path: args.screenshot });
    }
  });

  test('an LFD lists its members by type, and the single-file page works from the disk', async () => {
    const page = await openPage(`file://${join(pageDir, 'gfxkit-page.html')}`);
    await open(page, 'brief.lfd');
    const cards = await cardsOf(page, 0);
    assert.deepEqual(cards.map((c) => c.name), ['brief.DELT', 'intro.ANIM', 'game.PLTT', 'intro.FILM', 'notes.TEXT']);
    assert.deepEqual(cards.map((c) => c.canvas), [true, true, false, false, false]);
    assert.equal(await page.$eval('#palette', (s) => s.selectedOptions[0].textContent), 'brief.lfd: game.PLTT');
    assert.deepEqual(page.errors, []);
  });

  test('files dropped on the page open as picked ones do', async () => {
    const page = await openPage();
    const files = ['wall.bm', 'game.pal'].map((name) => ({ name, bytes: [...readFileSync(join(work, name))] }));
    await page.evaluate((list) => {
      const transfer = new DataTransfer();
      for (const f of list) transfer.items.add(new File([new Uint8Array(f.bytes)], f.name));
      document.getElementById('gallery').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, files);
    await page.evaluate(() => window.gfxkitPage.idle());
    assert.deepEqual((await cardsOf(page, 0)).map((c) => c.name), ['wall.bm', 'game.pal']);
    assert.equal(await page.$eval('#palette', (s) => s.selectedOptions[0].textContent), 'game.pal');
  });

  test('damaged files show the programs\' messages on their cards', async () => {
    const page = await openPage();
    await open(page, ...fx.damaged);
    const cards = await cardsOf(page, 0);
    const gob = await cardsOf(page, 1);
    const expected = fx.damaged.filter((n) => !n.endsWith('.gob')).map((n) => programError('gfxdump', [n], work));
    assert.deepEqual(cards.map((c) => c.messages.join('\n')), expected);
    assert.deepEqual(gob.map((c) => c.messages.join('\n')), [programError('gfxdump', ['damaged.gob'], work)]);
    assert.ok(expected.every((line) => line.startsWith('Error: ')), expected.join('\n'));
    assert.deepEqual(page.errors, []);
  });

  test('a file that claims a huge picture is refused before anything is allocated', async () => {
    const page = await openPage();
    await open(page, 'huge.dlt');
    const [card] = await cardsOf(page, 0);
    // The pictures of one file in the page may take 768 MiB (the module has 2 GiB at most), as
    // the programs' may take the memory the system has.
    assert.deepEqual(card.messages, ['Error: Low memory: 4194176 Kb needed file: huge.dlt']);
    const opened = await page.evaluate(() => window.gfxkitPage.stats.opens.at(-1).ms);
    assert.ok(opened < 1000, `${opened} ms`);
  });
});

test('a DELT that stores pixels of its background colour shows gfxdump\'s warning', async () => {
  const page = await openPage();
  await open(page, 'stored0.dlt');
  const [card] = await cardsOf(page, 0);
  const dump = join(work, 'dump-stored');
  mkdirSync(dump);
  copyFileSync(join(work, 'stored0.dlt'), join(dump, 'stored0.dlt'));
  const warning = programWarnings('gfxdump', ['stored0.dlt'], dump);
  assert.match(warning, /^Warning: Stored pixels of colour 0 are lost on packing; dump and pack with \/0=1 file: stored0.dlt$/);
  assert.deepEqual(card.messages, [warning]);
});

describe('the viewer', () => {
  test('the canvas shows a BM\'s pixels as the indices gfxdump dumps, colour 0 see-through', async () => {
    const page = await openPage();
    await open(page, 'wall.bm');
    await clickCard(page, 'wall.bm');
    await page.selectOption('#zoom', '1');
    const shown = await viewPixels(page);
    const dump = join(work, 'dump-wall');
    mkdirSync(dump);
    copyFileSync(join(work, 'wall.bm'), join(dump, 'wall.bm'));
    program('gfxdump', ['wall.bm'], dump);
    const bmp = fx.readBmp(readFileSync(join(dump, 'wall.bmp')));
    assert.equal(shown.width, bmp.width);
    assert.equal(shown.height, bmp.height);
    let transparent = 0;
    for (let i = 0; i < bmp.width * bmp.height; i++) {
      const index = bmp.indices[i];
      const want = index === 0 ? [0, 0, 0, 0] : [...bmp.palette.subarray(3 * index, 3 * index + 3), 255];
      if (index === 0) transparent++;
      assert.deepEqual(shown.data.slice(4 * i, 4 * i + 4), want, `pixel ${i % bmp.width}, ${Math.floor(i / bmp.width)}`);
    }
    assert.ok(transparent > 0 && transparent < bmp.width * bmp.height);
    // Zoomed, the pixels stay crisp: the canvas keeps the picture's size and the page scales it.
    await page.selectOption('#zoom', '4');
    assert.equal(await page.$eval('#view', (c) => `${c.width} ${c.style.width} ${getComputedStyle(c).imageRendering}`), '64 256px pixelated');
    assert.equal(await page.$eval('#stage', (s) => getComputedStyle(s).backgroundImage.includes('gradient')), true);
  });

  test('an ANIM plays: the frames shown differ and follow each other', async () => {
    const page = await openPage();
    await open(page, 'brief.lfd');
    await clickCard(page, 'intro.ANIM');
    const first = await viewPixels(page);
    assert.equal(await page.textContent('#frame-place'), '1/4');
    await page.click('#play');
    await page.waitForFunction(() => document.getElementById('frame-place').textContent !== '1/4');
    const second = await viewPixels(page);
    assert.notDeepEqual(second.data, first.data);
    assert.equal(await page.textContent('#rate'), '10/s');
    // The pixels the DELT does not store are see-through.
    assert.ok(first.data.some((v, i) => i % 4 === 3 && v === 0));
    await page.click('#play');
  });

  test('an animated BM plays at its rate, a WAX turns, a FILM shows its script', async () => {
    const page = await openPage();
    await open(page, 'small.gob');
    await clickCard(page, 'SPIN.BM');
    assert.equal(await page.textContent('#rate'), '8/s');
    // The light levels of the archive's colormap: level 0 turns every colour to colour 0.
    await clickCard(page, 'GUARD.FME');
    const lit = await viewPixels(page);
    await page.fill('#light', '0');
    await page.dispatchEvent('#light', 'input');
    const dark = await viewPixels(page);
    assert.notDeepEqual(dark.data, lit.data);
    for (let i = 0; i < dark.data.length; i += 4)
      if (dark.data[i + 3] !== 0) assert.deepEqual(dark.data.slice(i, i + 3), [0, 0, 0]);
    await page.fill('#light', '31');
    await page.dispatchEvent('#light', 'input');
    assert.deepEqual(await viewPixels(page), lit);
    await clickCard(page, 'ROBOT.WAX');
    const front = await viewPixels(page);
    assert.equal(await page.textContent('#wax-view'), 'view 0');
    await page.click('#turn-right');
    assert.equal(await page.textContent('#wax-view'), 'view 4');
    const side = await viewPixels(page);
    assert.notDeepEqual(side, front);
    assert.equal(await page.textContent('#rate'), '12/s');
    await clickCard(page, 'INTRO.FLM');
    const script = await page.textContent('#film-text');
    const dumped = readFileSync(join(work, 'filmdump', 'intro.txt'), 'latin1').split('\r\n');
    assert.deepEqual(script.split('\n'), dumped.slice(dumped.indexOf('FILM intro.FLM') + 1, -1));
  });
});

describe('saving', () => {
  test('every picture of a GOB as a zip that the programs rebuild the GOB from', async () => {
    const page = await openPage();
    await open(page, 'small.gob');
    await clickCard(page, 'WALL.BM');
    const zip = await download(page, () => page.click('#save-all'));
    assert.equal(zip.name, 'small.zip');
    const out = join(work, 'unzipped');
    for (const member of fx.readZip(zip.bytes)) {
      mkdirSync(join(out, dirname(member.name)), { recursive: true });
      writeFileSync(join(out, member.name), member.bytes);
    }
    // Each member with pictures is packed again from them, and the archive from the members.
    const folders = readdirSync(join(out, 'pictures'));
    assert.deepEqual(folders.sort(), ['guard.fme', 'lever.bm', 'robot.wax', 'spin.bm', 'wall.bm']);
    for (const folder of folders) {
      const makefile = readdirSync(join(out, 'pictures', folder)).find((n) => n.endsWith('.txt'));
      program(folder.endsWith('.wax') ? 'sprpack' : 'gfxpack', [makefile], join(out, 'pictures', folder));
      const rebuilt = readdirSync(join(out, 'pictures', folder)).find((n) => n.toLowerCase() === folder);
      assert.deepEqual(readFileSync(join(out, 'pictures', folder, rebuilt)), readFileSync(join(work, folder)), folder);
      copyFileSync(join(out, 'pictures', folder, rebuilt), join(out, 'members', folder.toUpperCase()));
    }
    program('gfxpack', ['small.txt'], out);
    assert.deepEqual(readFileSync(join(out, 'small.gob')), readFileSync(join(work, 'small.gob')));
  });

  test('a picture as PNG and BMP, a member as its file', async () => {
    const page = await openPage();
    await open(page, 'small.gob');
    await clickCard(page, 'GUARD.FME');
    const bmp = await download(page, () => page.click('#save-bmp'));
    const png = await download(page, () => page.click('#save-png'));
    const file = await download(page, () => page.click('#save-file'));
    assert.deepEqual([bmp.name, png.name, file.name], ['guard.bmp', 'guard.png', 'GUARD.FME']);
    assert.deepEqual(file.bytes, readFileSync(join(work, 'guard.fme')));
    // The suite reads both pictures back to the FME's pixels.
    const back = join(work, 'back');
    mkdirSync(back);
    for (const saved of [bmp, png]) {
      writeFileSync(join(back, saved.name), saved.bytes);
      program('gfxpack', ['/f', saved.name, `from-${saved.name.slice(-3)}.fme`], back);
      assert.deepEqual(readFileSync(join(back, `from-${saved.name.slice(-3)}.fme`)), readFileSync(join(work, 'guard.fme')), saved.name);
    }
  });
});

describe('converting', () => {
  for (const c of fx.conversions) {
    test(`${c.name}: the page's ${c.output} has gfxpack's bytes`, async () => {
      const page = await openPage();
      await open(page, 'game.pal');
      await page.setInputFiles('#convert-file', join(work, c.picture));
      await page.waitForFunction(() => !document.getElementById('convert-run').disabled);
      await page.selectOption('#convert-output', c.output);
      if (c.solid) await page.check('#convert-solid');
      if (c.light) await page.check('#convert-light');
      if (c.keep) await page.check('#convert-keep');
      if (c.background) await page.fill('#convert-background', String(c.background));
      const made = await download(page, () => page.click('#convert-run'));
      const wanted = join(work, `gfxpack-${made.name}`);
      program('gfxpack', [...c.switches, c.picture, `gfxpack-${made.name}`, ...(c.keep ? [] : ['game.pal'])], work);
      assert.deepEqual(made.bytes, readFileSync(wanted));
      const lines = await page.$$eval('#convert-messages div', (ds) => ds.map((d) => d.textContent));
            assert.equal(lines.at(-1), `Writing ${made.name}${c.writing}`);
      if (!c.keep) assert.equal(lines[0], 'Converting palette...');
    });
  }

  test('a true-colour picture without a palette, and a damaged PNG, are refused as gfxpack refuses them', async () => {
    const page = await openPage();
    for (const [png, tail] of [['rgba.png', ['rgba.png', 'x.bm']], ['damaged.png', ['damaged.png', 'x.bm', 'game.pal']]]) {
      await page.setInputFiles('#convert-file', join(work, png));
      await page.waitForFunction(() => !document.getElementById('convert-run').disabled);
      await page.check('#convert-keep');
      await page.click('#convert-run');
      const lines = await page.$$eval('#convert-messages div', (ds) => ds.map((d) => d.textContent));
      assert.equal(lines.at(-1), programError('gfxpack', tail, work).split('\n').find((l) => l.startsWith('Error')), png);
    }
  });
});

describe('speed and size', () => {
  test('a GOB of 1,850 members shows every thumbnail in under 2 s, decoding within 3x of the native library', async () => {
    const page = await openPage();
    await open(page, 'game.gob');
    const cards = await page.$$eval('.card', (c) => c.length);
    assert.equal(cards, 1850);
    const thumbs = await page.$$eval('.card canvas', (c) => c.length);
    const opened = await page.evaluate(() => window.gfxkitPage.stats.opens.at(-1));
    results['1,850 members: every card and thumbnail shown (ms)'] = opened.ms;
    results['  of which decoding in the module (ms)'] = opened.decodeMs;
    results['  thumbnails drawn'] = thumbs;
    assert.ok(opened.ms < 2000, `${opened.ms} ms`);
        // The fastest of many passes on each side: what the code takes when nothing else runs (the
    // tests may share the machine with other work, which slows either side at random).
    const inPage = await page.evaluate(() => window.gfxkitPage.timeDecode(0, 21));
    const native = JSON.parse(program('page_decode_timer', [join(work, 'game.gob'), '21'], work));
    results['decoding every member, page median (ms)'] = inPage.medianMs;
    results['decoding every member, native median (ms)'] = native.medianMs;
    results['decoding every member, page fastest (ms)'] = inPage.fastestMs;
    results['decoding every member, native fastest (ms)'] = native.fastestMs;
    results['page / native, fastest passes'] = inPage.fastestMs / native.fastestMs;
    assert.equal(inPage.pictures, native.pictures);
    assert.ok(inPage.fastestMs < 3 * native.fastestMs, `${inPage.fastestMs} ms against ${native.fastestMs} ms natively`);
  });

  test('the module and the page take under 1.5 MB gzipped, as a folder and as one file', () => {
    const folder = ['gfxkit.wasm', 'gfxkit.js', 'index.html', 'style.css', 'app.js', 'png.js', 'zip.js', 'gfxkit-api.js']
      .reduce((n, name) => n + gzipSync(readFileSync(join(pageDir, name)), { level: 9 }).length, 0);
    const single = gzipSync(readFileSync(join(pageDir, 'gfxkit-page.html')), { level: 9 }).length;
    results['folder, gzip (bytes)'] = folder;
    results['single file, gzip (bytes)'] = single;
    results['wasm (bytes)'] = readFileSync(join(pageDir, 'gfxkit.wasm')).length;
    assert.ok(folder < 1.5e6 && single < 1.5e6);
  });
});
