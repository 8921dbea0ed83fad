// The QR encoder checked by a real reader (librsvg draws the SVG, zbar decodes the
// picture) and against the fixed structure of the symbol.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { correctionReedSolomon, encoderQrSvg, matriceQr, motsDeCodeQr, motsDeDonnees, versionQr } from './qr';

const PREFIXE = 'data:image/svg+xml;charset=utf-8,';
const dossier = mkdtempSync(join(tmpdir(), 'vestra-qr-'));
afterAll(() => rmSync(dossier, { recursive: true, force: true }));
const utf8 = (texte: string) => new TextEncoder().encode(texte);

function svgDe(adresse: string): string {
  expect(adresse.startsWith(PREFIXE)).toBe(true);
  return decodeURIComponent(adresse.slice(PREFIXE.length));
}

// Printable ASCII that does not repeat itself, so a misplaced module changes the text read.
const texteAscii = (n: number) =>
  Array.from({ length: n }, (_, i) => String.fromCharCode(33 + ((i * 37) % 94))).join('');

function lire(texte: string, nom: string): string {
  const svg = join(dossier, `${nom}.svg`);
  const png = join(dossier, `${nom}.png`);
  writeFileSync(svg, svgDe(encoderQrSvg(texte)));
  execFileSync('rsvg-convert', ['-w', '400', '-b', 'white', '-o', png, svg]);
  // zbar guesses a charset for byte mode; its binary output gives the bytes untouched.
  const octets = execFileSync('zbarimg', ['--raw', '-q', '--nodbus', '-Sbinary', png]);
  return new TextDecoder('utf-8', { fatal: true }).decode(octets);
}

describe('QR code read back by zbar', () => {
  const LIEN_COURT = 'http://10.0.0.5:47820/rejoindre-equipe?invite=4217';
  const LIEN = 'http://192.168.1.20:47820/rejoindre-equipe?invite=042817&express=1';
  // 53 characters would fit version 3; its 64 UTF-8 bytes need version 4.
  const ACCENTS = 'Équipe « Brazzaville » : reçu n° 42, café à 1 500 — ✓';
  const LONG = texteAscii(300);
  it.each([
    ['empty text', '', 1, ''],
    ['short invitation link', LIEN_COURT, 3, LIEN_COURT],
    ['invitation link', LIEN, 4, LIEN],
    ['17 bytes', texteAscii(17), 1, texteAscii(17)],
    ['18 bytes', texteAscii(18), 2, texteAscii(18)],
    ['accented text', ACCENTS, 4, ACCENTS],
    ['two blocks', texteAscii(120), 6, texteAscii(120)],
    ['version information', texteAscii(150), 7, texteAscii(150)],
    ['192 bytes', texteAscii(192), 8, texteAscii(192)],
    ['300 bytes, cut', LONG, 8, LONG.slice(0, 192)],
  ])('%s', (nom, texte, version, attendu) => {
    expect(matriceQr(texte).version).toBe(version);
    expect(lire(texte, nom.replace(/\W+/g, '-'))).toBe(attendu);
  });
});

describe('version choice', () => {
  it.each([
    [0, 1],
    [17, 1],
    [18, 2],
    [32, 2],
    [33, 3],
    [53, 3],
    [54, 4],
    [78, 4],
    [79, 5],
    [106, 5],
    [107, 6],
    [134, 6],
    [135, 7],
    [154, 7],
    [155, 8],
    [192, 8],
    [193, 8],
    [300, 8],
  ])('%i bytes → version %i', (n, version) => {
    expect(versionQr(n)).toBe(version);
    const m = matriceQr('a'.repeat(n));
    expect(m.version).toBe(version);
    expect(m.cote).toBe(17 + 4 * version);
    expect(m.modules).toHaveLength(m.cote);
    for (const ligne of m.modules) expect(ligne).toHaveLength(m.cote);
  });

  it.each([
    ['é'.repeat(16), 2],
    ['é'.repeat(17), 3],
    ['€'.repeat(6), 2],
    ['€'.repeat(5) + 'ab', 1],
  ])('counts UTF-8 bytes, not characters: %s', (texte, version) => {
    expect(matriceQr(texte).version).toBe(version);
  });
});

describe('data codewords', () => {
  const pad = (n: number) => Array.from({ length: n }, (_, i) => (i % 2 ? 0x11 : 0xec));
  it.each([
    ['empty text', '', 1, [0x40, 0x00, ...pad(17)]],
    ['one byte', 'A', 1, [0x40, 0x14, 0x10, ...pad(16)]],
    ['version 1 full, no pad', 'A'.repeat(17), 1, [0x41, ...new Array(17).fill(0x14), 0x10]],
    ['accented', 'é', 1, [0x40, 0x2c, 0x3a, 0x90, ...pad(15)]],
    ['18 bytes in version 2', 'A'.repeat(18), 2, [0x41, 0x24, ...new Array(17).fill(0x14), 0x10, ...pad(14)]],
  ])('%s', (_nom, texte, version, attendus) => {
    expect(motsDeDonnees(utf8(texte), version)).toEqual(attendus);
  });
});

// Multiplication in GF(256) by shift and add, independent of the encoder's tables.
function produitLent(a: number, b: number): number {
  let p = 0;
  for (; b; b >>= 1) {
    if (b & 1) p ^= a;
    a <<= 1;
    if (a & 0x100) a ^= 0x11d;
  }
  return p;
}

describe('Reed–Solomon', () => {
  it.each([
    [
      'published 1-M block',
      [0x10, 0x20, 0x0c, 0x56, 0x61, 0x80, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11],
      [0xa5, 0x24, 0xd4, 0xc1, 0xed, 0x36, 0xc7, 0x87, 0x2c, 0x55],
    ],
    [
      'another published 1-M block',
      [32, 91, 11, 120, 209, 114, 220, 77, 67, 64, 236, 17, 236, 17, 236, 17],
      [196, 35, 39, 119, 235, 215, 231, 226, 93, 23],
    ],
  ])('%s', (_nom, bloc, attendus) => {
    expect(correctionReedSolomon(bloc, attendus.length)).toEqual(attendus);
  });

  // Every root α^0 … α^(e−1) of the generator is a root of the whole codeword.
  it.each([
    [19, 7],
    [34, 10],
    [55, 15],
    [80, 20],
    [108, 26],
    [68, 18],
    [78, 20],
    [97, 24],
  ])('%i data codewords with %i correction codewords form a codeword', (n, e) => {
    const bloc = Array.from({ length: n }, (_, i) => (i * 73 + 29) % 256);
    const mot = [...bloc, ...correctionReedSolomon(bloc, e)];
    for (let i = 0, alpha = 1; i < e; i++, alpha = produitLent(alpha, 2)) {
      expect(mot.reduce((acc, c) => produitLent(acc, alpha) ^ c, 0)).toBe(0);
    }
  });
});

describe('symbol structure', () => {
  const motif = (m: boolean[][], l0: number, c0: number, n: number) =>
    Array.from({ length: n }, (_, l) => Array.from({ length: n }, (_, c) => (m[l0 + l][c0 + c] ? '#' : '.')).join(''));
  const TROUVEUR = ['#######', '#.....#', '#.###.#', '#.###.#', '#.###.#', '#.....#', '#######'];

  it.each([
    [1, 0],
    [2, 20],
    [7, 140],
    [8, 180],
  ])('version %i: finders, separators, timing and dark module', (version, n) => {
    const { modules, cote: s, version: v } = matriceQr(texteAscii(n));
    expect(v).toBe(version);
    expect(motif(modules, 0, 0, 7)).toEqual(TROUVEUR);
    expect(motif(modules, 0, s - 7, 7)).toEqual(TROUVEUR);
    expect(motif(modules, s - 7, 0, 7)).toEqual(TROUVEUR);
    for (let p = 0; p < 8; p++) {
      for (const [l, c] of [
        [7, p],
        [p, 7],
        [7, s - 1 - p],
        [p, s - 8],
        [s - 8, p],
        [s - 1 - p, 7],
      ]) {
        expect(modules[l][c]).toBe(false);
      }
    }
    for (let p = 8; p <= s - 9; p++) {
      expect(modules[6][p]).toBe(p % 2 === 0);
      expect(modules[p][6]).toBe(p % 2 === 0);
    }
    expect(modules[s - 8][8]).toBe(true);
  });

  it.each([
    [2, 20, [[18, 18]]],
    [
      7,
      140,
      [
        [6, 22],
        [22, 6],
        [22, 22],
        [22, 38],
        [38, 22],
        [38, 38],
      ],
    ],
  ])('version %i: alignment patterns', (_version, n, centres) => {
    const { modules } = matriceQr(texteAscii(n));
    for (const [l, c] of centres)
      expect(motif(modules, l - 2, c - 2, 5)).toEqual(['#####', '#...#', '#.#.#', '#...#', '#####']);
  });

  // Modules left for codewords and remainder bits, per version.
  it.each([
    [1, 208],
    [2, 359],
    [3, 567],
    [4, 807],
    [5, 1079],
    [6, 1383],
    [7, 1568],
    [8, 1936],
  ])('version %i leaves %i data modules', (version, n) => {
    const tailles = [0, 20, 40, 60, 90, 120, 140, 180];
    const { fonction } = matriceQr('a'.repeat(tailles[version - 1]));
    expect(fonction.flat().filter((f) => !f)).toHaveLength(n);
  });

  // Format information, least significant bit first, in both copies.
  const FORMAT_HAUT_GAUCHE: [number, number][] = [
    ...[0, 1, 2, 3, 4, 5, 7, 8].map((l): [number, number] => [l, 8]),
    ...[7, 5, 4, 3, 2, 1, 0].map((c): [number, number] => [8, c]),
  ];
  const formatAutre = (s: number): [number, number][] => [
    ...[1, 2, 3, 4, 5, 6, 7, 8].map((k): [number, number] => [8, s - k]),
    ...[7, 6, 5, 4, 3, 2, 1].map((k): [number, number] => [s - k, 8]),
  ];
  const lireBits = (m: boolean[][], positions: [number, number][]) =>
    positions.reduce((x, [l, c], i) => x | (Number(m[l][c]) << i), 0);

  it.each([
    [1, ''],
    [4, texteAscii(60)],
    [8, texteAscii(192)],
  ])('version %i: format information says level L, mask 000', (version, texte) => {
    const { modules, cote: s } = matriceQr(texte);
    expect(s).toBe(17 + 4 * version);
    for (const positions of [FORMAT_HAUT_GAUCHE, formatAutre(s)]) {
      const code = lireBits(modules, positions);
      expect(code).toBe(0x77c4);
      const brut = code ^ 0x5412;
      expect(brut >> 10).toBe(0b01000);
      let reste = brut;
      for (let i = 14; i >= 10; i--) if (reste & (1 << i)) reste ^= 0x537 << (i - 10);
      expect(reste).toBe(0);
    }
  });

  it.each([
    [7, 150, 0x7c94],
    [8, 180, 0x85bc],
  ])('version %i: both version information blocks', (version, n, attendu) => {
    const { modules, cote: s } = matriceQr(texteAscii(n));
    const i18 = Array.from({ length: 18 }, (_, i) => i);
    const hautDroite = i18.map((i): [number, number] => [Math.floor(i / 3), s - 11 + (i % 3)]);
    const basGauche = i18.map((i): [number, number] => [s - 11 + (i % 3), Math.floor(i / 3)]);
    for (const positions of [hautDroite, basGauche]) {
      const code = lireBits(modules, positions);
      expect(code).toBe(attendu);
      expect(code >> 12).toBe(version);
      let reste = code;
      for (let i = 17; i >= 12; i--) if (reste & (1 << i)) reste ^= 0x1f25 << (i - 12);
      expect(reste).toBe(0);
    }
  });

  it('version 6 carries no version information', () => {
    const { fonction, cote: s, version } = matriceQr('a'.repeat(120));
    expect(version).toBe(6);
    expect(fonction[0][s - 11]).toBe(false);
    expect(fonction[s - 11][0]).toBe(false);
  });
});

// zbar corrects a few wrong codewords without a word: read them back exactly, along the
// zigzag of column pairs from the right edge, undoing mask 000.
describe('codewords in the matrix', () => {
  it.each([
    [1, 10, 26, 0],
    [2, 20, 44, 7],
    [5, 100, 134, 7],
    [6, 120, 172, 7],
    [7, 150, 196, 0],
    [8, 192, 242, 0],
  ])('version %i holds every codeword, then %i remainder bits', (version, n, nbMots, nbReste) => {
    const texte = texteAscii(n);
    const { modules, fonction, cote: s } = matriceQr(texte);
    const bits: number[] = [];
    for (let k = 0; k < (s - 1) / 2; k++) {
      const droite = s - 1 - 2 * k > 6 ? s - 1 - 2 * k : s - 2 - 2 * k;
      for (let j = 0; j < s; j++) {
        const l = k % 2 === 0 ? s - 1 - j : j;
        for (const c of [droite, droite - 1]) {
          if (!fonction[l][c]) bits.push(Number(modules[l][c] !== ((l + c) % 2 === 0)));
        }
      }
    }
    const mots = Array.from({ length: nbMots }, (_, i) =>
      bits.slice(8 * i, 8 * i + 8).reduce((m, b) => (m << 1) | b, 0),
    );
    expect(mots).toEqual(motsDeCodeQr(utf8(texte), version));
    expect(bits.slice(8 * nbMots)).toEqual(new Array(nbReste).fill(0));
  });
});

describe('SVG data address', () => {
  it('empty text: 21 modules, a 29-unit view and the default size', () => {
    const { cote } = matriceQr('');
    expect(cote).toBe(21);
    expect(svgDe(encoderQrSvg(''))).toMatch(
      /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" width="220" height="220" viewBox="0 0 29 29">/,
    );
  });

  it.each([
    ['empty text', 200, '', 29],
    ['67 bytes', 176, texteAscii(67), 41],
    ['192 bytes', 220, texteAscii(192), 57],
  ])('document form, %s at %i px', (_nom, taille, texte, vue) => {
    const svg = svgDe(encoderQrSvg(texte, taille));
    const forme =
      /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" width="(\d+)" height="(\d+)" viewBox="0 0 (\d+) (\d+)"><rect width="100%" height="100%" fill="#FFFFFF"\/><path fill="#111318" d="((?:M\d+,\d+h1v1h-1z)*)"\/><\/svg>$/;
    const [, largeur, hauteur, vueL, vueH, trace] = svg.match(forme) ?? [];
    expect([largeur, hauteur, vueL, vueH]).toEqual([taille, taille, vue, vue].map(String));

    // One square per dark module, shifted by the quiet zone, row by row.
    const { modules } = matriceQr(texte);
    const attendus: string[] = [];
    modules.forEach((ligne, l) => ligne.forEach((sombre, c) => sombre && attendus.push(`${c + 4},${l + 4}`)));
    expect([...trace.matchAll(/M(\d+),(\d+)/g)].map((m) => `${m[1]},${m[2]}`)).toEqual(attendus);
  });

  it('percent-encodes everything but the unreserved characters', () => {
    const corps = encoderQrSvg('').slice(PREFIXE.length);
    expect(corps).toMatch(/^(?:[A-Za-z0-9\-_.!~*'()]|%[0-9A-F]{2})*$/);
    expect(corps.startsWith('%3Csvg%20xmlns%3D%22http%3A%2F%2Fwww.w3.org%2F2000%2Fsvg%22%20width%3D%22220%22')).toBe(
      true,
    );
    expect(corps).toContain('%3Crect%20width%3D%22100%25%22%20height%3D%22100%25%22%20fill%3D%22%23FFFFFF%22%2F%3E');
    expect(corps).toContain('%3Cpath%20fill%3D%22%23111318%22%20d%3D%22M4%2C4h1v1h-1zM5%2C4h1v1h-1z');
  });
});
