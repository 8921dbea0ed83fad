// Packs PNG pictures into one Windows icon file (.ico with PNG entries, read by
// Windows Vista and later): node outils/icone_windows.mjs sortie.ico a.png b.png …
// Each picture must be square, 256 pixels at most.
import { readFileSync, writeFileSync } from 'node:fs';

const [sortie, ...entrees] = process.argv.slice(2);
if (!sortie || entrees.length === 0) {
  console.error('usage : node outils/icone_windows.mjs sortie.ico image.png…');
  process.exit(2);
}
const images = entrees.map((chemin) => {
  const octets = readFileSync(chemin);
  if (octets.readUInt32BE(0) !== 0x89504e47) throw new Error(`${chemin} n'est pas un PNG`);
  const largeur = octets.readUInt32BE(16);
  const hauteur = octets.readUInt32BE(20);
  if (largeur !== hauteur || largeur > 256) throw new Error(`${chemin} : image carrée de 256 pixels au plus attendue`);
  return { octets, cote: largeur };
});
const entete = Buffer.alloc(6 + 16 * images.length);
entete.writeUInt16LE(0, 0);
entete.writeUInt16LE(1, 2); // icon
entete.writeUInt16LE(images.length, 4);
let decalage = entete.length;
images.forEach(({ octets, cote }, i) => {
  const e = 6 + 16 * i;
  entete.writeUInt8(cote === 256 ? 0 : cote, e); // 0 means 256
  entete.writeUInt8(cote === 256 ? 0 : cote, e + 1);
  entete.writeUInt8(0, e + 2); // no palette
  entete.writeUInt8(0, e + 3);
  entete.writeUInt16LE(1, e + 4); // planes
  entete.writeUInt16LE(32, e + 6); // bits per pixel
  entete.writeUInt32LE(octets.length, e + 8);
  entete.writeUInt32LE(decalage, e + 12);
  decalage += octets.length;
});
writeFileSync(sortie, Buffer.concat([entete, ...images.map((i) => i.octets)]));
