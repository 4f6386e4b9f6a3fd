// Encodes one PPM picture with mozjpeg (the npm package @jsquash/jpeg, its
// own tables, trellis, progressive) at 4:2:0, once per quality given.
//   node mozjpeg_encode.mjs PACKAGE_PREFIX IN.ppm OUT_PREFIX QUALITY...
// writes OUT_PREFIX<QUALITY>.jpg for each.
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const [prefix, input, outPrefix, ...qualities] = process.argv.slice(2);
const packageDir = path.join(prefix, 'node_modules/@jsquash/jpeg');
const encoder = await import(pathToFileURL(path.join(packageDir, 'encode.js')));
// In node the module cannot fetch its own wasm file: hand it over compiled.
await encoder.init(
    new WebAssembly.Module(fs.readFileSync(path.join(packageDir, 'codec/enc/mozjpeg_enc.wasm'))));

const ppm = fs.readFileSync(input);
let at = 0;
const fields = [];
while (fields.length < 4) {
  while (ppm[at] === 0x20 || ppm[at] === 0x0a || ppm[at] === 0x0d || ppm[at] === 0x09) ++at;
  const start = at;
  while (!(ppm[at] === 0x20 || ppm[at] === 0x0a || ppm[at] === 0x0d || ppm[at] === 0x09)) ++at;
  fields.push(ppm.toString('latin1', start, at));
}
++at;
const width = Number(fields[1]), height = Number(fields[2]);
if (fields[0] !== 'P6' || fields[3] !== '255') throw new Error('not an 8-bit P6 picture');
const rgba = new Uint8ClampedArray(width * height * 4);
for (let i = 0; i < width * height; ++i) {
  rgba[4 * i] = ppm[at + 3 * i];
  rgba[4 * i + 1] = ppm[at + 3 * i + 1];
  rgba[4 * i + 2] = ppm[at + 3 * i + 2];
  rgba[4 * i + 3] = 255;
}
for (const quality of qualities) {
  const jpeg = await encoder.default(
      {data: rgba, width, height},
      {quality: Number(quality), auto_subsample: false, chroma_subsample: 2});
  fs.writeFileSync(`${outPrefix}${quality}.jpg`, Buffer.from(jpeg));
}
