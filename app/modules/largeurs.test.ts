import { describe, expect, it } from 'vitest';
import { moduleParId } from '../donnees/catalogue';
import {
  besoinsAEchelle,
  echantillon,
  echelleAjustee,
  largeurTexte,
  repartirLargeurs,
  texteAuPlusLongMot,
  texteLePlusLong,
  type BesoinColonne,
} from './largeurs';
import { besoinsTableLarge, besoinsTableTelephone, celluleInsecable, texteCelluleListe } from './largeursListe';
import { colonnesListeTelephone } from './liste';

const somme = (l: number[]) => l.reduce((s, x) => s + x, 0);
const rigide = (l: number): BesoinColonne => ({ min: l, ideal: l, souple: false });
const souple = (min: number, ideal: number): BesoinColonne => ({ min, ideal, souple: true });

describe('repartirLargeurs', () => {
  it('gives every column its ideal and the spare room to the columns that wrap', () => {
    const l = repartirLargeurs([rigide(40), souple(60, 100), rigide(150), souple(50, 300)], 790);
    // 200 px to spare, shared 1 : 3 as the ideals of the two columns that wrap.
    expect(l).toEqual([40, 150, 150, 450]);
  });
  it('narrows only the columns that wrap, between their minimum and their ideal', () => {
    const l = repartirLargeurs([rigide(40), souple(60, 100), rigide(150), souple(50, 300)], 400);
    expect(l[0]).toBe(40);
    expect(l[2]).toBe(150);
    expect(l[1]).toBeCloseTo(73.7, 1);
    expect(l[3]).toBeCloseTo(136.2, 1);
  });
  it('never draws a column below its minimum: the table is then wider than the room', () => {
    const l = repartirLargeurs([rigide(40), souple(60, 100), rigide(150), souple(50, 300)], 200);
    expect(l).toEqual([40, 60, 150, 50]);
  });
});

describe('echelleAjustee', () => {
  const besoins: BesoinColonne[] = [
    { min: 30, ideal: 30, souple: false, fixe: true },
    { min: 110, ideal: 110, souple: true, marge: 10 },
    { min: 210, ideal: 210, souple: false, marge: 10 },
  ];
  it('keeps the designed size when the columns fit', () => {
    expect(echelleAjustee(besoins, 400, 0.85)).toBe(1);
  });
  it('draws the text just small enough to fit, margins and fixed columns unchanged', () => {
    const e = echelleAjustee(besoins, 330, 0.85);
    expect(e).toBeLessThan(1);
    expect(somme(besoinsAEchelle(besoins, e).map((b) => b.min))).toBeLessThanOrEqual(330);
    expect(besoinsAEchelle(besoins, e)[0].min).toBe(30);
  });
  it('stops at its floor (the frame then scrolls)', () => {
    expect(echelleAjustee(besoins, 100, 0.85)).toBe(0.85);
  });
});

describe('measuring once per data change', () => {
  it('samples at most 200 rows spread over the list', () => {
    const lignes = Array.from({ length: 20000 }, (_, i) => i);
    const e = echantillon(lignes);
    expect(e).toHaveLength(200);
    expect(e[0]).toBe(0);
    expect(e[199]).toBeGreaterThan(19800);
    expect(echantillon([1, 2, 3])).toEqual([1, 2, 3]);
  });
  it('finds the longest word and the longest text in one pass', () => {
    expect(texteAuPlusLongMot(['VTE-2026-1', 'Ngoma / Dépôt', 'CAI-VTE-2026-0001 x'])).toBe('CAI-VTE-2026-0001 x');
    expect(texteLePlusLong(['a', 'abc', 'ab'])).toBe('abc');
  });
  it('measures a wider text as wider', () => {
    expect(largeurTexte('2 000 000 000 FCFA', { taille: 13 })).toBeGreaterThan(
      largeurTexte('12 500 FCFA', { taille: 13 }),
    );
    expect(largeurTexte('1', { taille: 26 })).toBeCloseTo(2 * largeurTexte('1', { taille: 13 }), 5);
  });
});

describe('list columns', () => {
  const ventes = moduleParId('module1');
  const fiches = Array.from({ length: 50 }, (_, i) => ({
    id: `v${i}`,
    numero: i === 37 ? 'VTE-2026-00001040' : `VTE-2026-${1000 + i}`,
    date_vente: '20/11/2026',
    client_nom: 'Ngoma / Établissements Ngoma Distribution et Services Généraux',
    montant_total: i === 12 ? 2000000000 : 12500,
    reste_a_payer: 0,
    statut: 'Actif',
  }));
  it('draws amounts with no-break spaces and keeps empty values empty', () => {
    expect(texteCelluleListe(ventes, 'montant_total', 2000000000, 'FCFA')).toBe(
      '2\u00A0000\u00A0000\u00A0000\u00A0FCFA',
    );
    expect(texteCelluleListe(ventes, 'client_nom', '', 'FCFA')).toBe('');
  });
  it('keeps amounts, numbers, dates and telephone numbers on one line', () => {
    expect(celluleInsecable({ cle: 'montant_total', type: 'calcule' })).toBe(true);
    expect(celluleInsecable({ cle: 'date_vente', type: 'date' })).toBe(true);
    expect(celluleInsecable({ cle: 'telephone', type: 'texte' })).toBe(true);
    expect(celluleInsecable({ cle: 'client_nom', type: 'texte' })).toBe(false);
  });
  it('sizes an amount column from its widest value, and the first column from its longest reference', () => {
    const colonnes = ventes.colonnes.slice(0, 6);
    const b = besoinsTableLarge(
      ventes,
      colonnes,
      fiches,
      'FCFA',
      true,
      colonnes.map(() => 24),
    );
    // Without a canvas, texts are measured with the fixed em table: "2 000 000 000 FCFA"
    // and "VTE-2026-00001040" are both 10.56 em, 142.56 px at 13.5 px, plus 25.5 px of margin.
    const montant = b[1 + colonnes.indexOf('montant_total')];
    expect(montant).toMatchObject({ souple: false, marge: 25.5 });
    expect(montant.min).toBeCloseTo(168.06, 2);
    const reference = b[1];
    expect(reference.min).toBeCloseTo(168.06, 2);
    const client = b[1 + colonnes.indexOf('client_nom')];
    expect(client.souple).toBe(true);
    expect(client.min).toBeLessThan(client.ideal);
  });
  it('on phones, the amount column also holds the footer total', () => {
    const colonnes = colonnesListeTelephone(ventes, 3);
    const gros = fiches.map((f) => ({ ...f, montant_total: 999999999 }));
    const b = besoinsTableTelephone(ventes, colonnes, gros, 'FCFA');
    const montant = b[1 + colonnes.findIndex((c) => c.cle === 'montant_total')];
    // Each cell "999 999 999 FCFA" is 9.6 em (120 px at 12.5 px); the footer's
    // "49 999 999 950 FCFA" is 11.2 em, 128.8 px at 11.5 px: the column takes it, plus 7.5 px of margin.
    expect(montant).toMatchObject({ souple: false, marge: 7.5 });
    expect(montant.min).toBeCloseTo(136.3, 2);
  });
});
