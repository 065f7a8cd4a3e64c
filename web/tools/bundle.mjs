// Builds the single-file page: the page's HTML with its style sheet, the module's script, the
// WebAssembly binary (base64) and the page's modules inline, so that the one file works opened
// from a disk, with nothing beside it.
//   node bundle.mjs <page folder> <output file>
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder, output] = process.argv.slice(2);
const read = (name) => readFileSync(join(folder, name), 'utf8');

// The page's modules in the order they import each other; each one's imports of the others are
// dropped and its exports become plain declarations of the one module they make together.
const modules = ['zip.js', 'png.js', 'gfxkit-api.js', 'app.js'];
const joined = modules.map((name) => {
  const text = read(name)
    .replace(/^import [^;]* from '\.\/[^']*';\n/gm, '')
    .replace(/^export (?=(async )?(function|class|const|let) )/gm, '');
  if (/^\s*(import|export) /m.test(text)) throw new Error(`${name}: an import or export the bundle cannot join`);
  return `// ${name}\n${text}`;
}).join('\n');

// A script's text inside the page must not end its element early.
const inline = (text) => text.replace(/<\/(script)/gi, '<\\/$1');
const wasm = readFileSync(join(folder, 'gfxkit.wasm')).toString('base64');

let html = read('index.html');
const replaceOnce = (pattern, text) => {
  if (!html.includes(pattern)) throw new Error(`index.html: no ${pattern}`);
  html = html.replace(pattern, () => text);
};
replaceOnce('<link rel="stylesheet" href="style.css">', `<style>\n${read('style.css')}</style>`);
replaceOnce('<script src="gfxkit.js"></script>',
  `<script type="application/octet-stream" id="gfxkit-wasm">${wasm}</script>\n<script>\n${inline(read('gfxkit.js'))}\n</script>`);
replaceOnce('<script type="module" src="app.js"></script>', `<script type="module">\n${inline(joined)}\n</script>`);
writeFileSync(output, html);
