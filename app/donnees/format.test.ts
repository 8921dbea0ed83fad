import { describe, expect, it } from 'vitest';
import {
  afficherSaisieNumerique,
  chiffresSignificatifs,
  controleSaisieNumerique,
  dateDuJour,
  editerDate,
  estChampKilometrage,
  estChampMontant,
  estChampPourcentage,
  formaterMontant,
  formaterMontantAffiche,
  formaterValeur,
  insecables,
  isoVersDateFr,
  lireSaisieNumerique,
  masquerDate,
  segmentDate,
  validerDate,
  validerDateEnPlace,
  validerDatePartielle,
  MSG_NOMBRE_TROP_LONG,
} from './format';
import { MODULES } from './catalogue';

const FORMAT = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
const MOIS = 'Le mois doit être compris entre 01 et 12.';
const ANNEE = "L'année doit être comprise entre 1900 et 2100.";
const JOUR = 'Le jour doit être compris entre 01 et 31.';
const OBLIG = 'La date est obligatoire (format JJ/MM/AAAA).';
const inexistante = (d: string) => `La date ${d} n'existe pas dans le calendrier.`;

describe('validerDate', () => {
  it.each([
    ['29/02/2024', { valide: true, iso: '2024-02-29' }],
    ['  20/11/2026 ', { valide: true, iso: '2026-11-20' }],
    ['01/01/1900', { valide: true, iso: '1900-01-01' }],
    ['31/12/2100', { valide: true, iso: '2100-12-31' }],
    ['29/02/2000', { valide: true, iso: '2000-02-29' }],
    ['29/02/1900', { valide: false, erreur: inexistante('29/02/1900') }],
    ['29/02/2025', { valide: false, erreur: inexistante('29/02/2025') }],
    ['31/04/2026', { valide: false, erreur: inexistante('31/04/2026') }],
    ['00/05/2026', { valide: false, erreur: inexistante('00/05/2026') }],
    [' 32/01/2026', { valide: false, erreur: inexistante('32/01/2026') }],
    ['1/2/2026', { valide: false, erreur: FORMAT }],
    ['2026-11-20', { valide: false, erreur: FORMAT }],
    ['', { valide: false, erreur: FORMAT }],
    ['15/13/2026', { valide: false, erreur: MOIS }],
    ['15/00/2026', { valide: false, erreur: MOIS }],
    ['15/12/1899', { valide: false, erreur: ANNEE }],
    ['15/12/2101', { valide: false, erreur: ANNEE }],
  ])('%j', (texte, attendu) => {
    expect(validerDate(texte)).toEqual(attendu);
  });
});

describe('validerDatePartielle', () => {
  it.each([
    ['', true, { valide: false, erreur: OBLIG }],
    ['   ', true, { valide: false, erreur: OBLIG }],
    ['', false, { valide: true }],
    ['3', true, { valide: true }],
    ['32', true, { valide: false, erreur: JOUR }],
    ['00', false, { valide: false, erreur: JOUR }],
    ['12/1', true, { valide: true }],
    ['12/13', true, { valide: false, erreur: MOIS }],
    ['20/11/202', true, { valide: true }],
    ['20/11/2026', true, { valide: true, iso: '2026-11-20' }],
    ['31/04/2026', true, { valide: false, erreur: inexistante('31/04/2026') }],
    ['20/11/1800', true, { valide: false, erreur: ANNEE }],
  ])('%j (obligatoire %s)', (texte, obligatoire, attendu) => {
    expect(validerDatePartielle(texte, obligatoire)).toEqual(attendu);
  });
});

describe('masquerDate', () => {
  it.each([
    ['2026-11-20', '20/11/2026'],
    [' 2026-11-20T10:00:00Z', '20/11/2026'],
    ['20112026', '20/11/2026'],
    ['2011', '20/11'],
    ['12', '12'],
    ['123', '12/3'],
    ['12345', '12/34/5'],
    ['20/11/20269999', '20/11/2026'],
    ['ab', ''],
    ['20-11-2026', '20/11/2026'],
  ])('%j → %j', (texte, attendu) => {
    expect(masquerDate(texte)).toBe(attendu);
  });
});

describe('segmentDate and isoVersDateFr', () => {
  it.each([
    [0, 0, 2],
    [2, 0, 2],
    [3, 3, 5],
    [5, 3, 5],
    [6, 6, 10],
    [10, 6, 10],
  ])('caret %i selects %i–%i', (pos, debut, fin) => {
    expect(segmentDate(pos)).toEqual({ debut, fin });
  });
  it.each([
    ['2026-11-20', '20/11/2026'],
    ['2024-02-29T23:59:59.000Z', '29/02/2024'],
    ['20/11/2026', '20/11/2026'],
    ['texte', 'texte'],
  ])('%j → %j', (texte, attendu) => {
    expect(isoVersDateFr(texte)).toBe(attendu);
  });
  it('today is local and zero-padded', () => {
    expect(dateDuJour(new Date(2026, 0, 5, 23, 30))).toBe('05/01/2026');
  });
});

describe('formaterMontant', () => {
  it.each([
    [1250000, 'FCFA', '1 250 000 FCFA'],
    [-45000.4, 'FCFA', '-45 000 FCFA'],
    [-45000.5, 'FCFA', '-45 000 FCFA'],
    [0.5, 'FCFA', '1 FCFA'],
    [2.5, 'FCFA', '3 FCFA'],
    [-0.4, 'FCFA', '0 FCFA'],
    ['', 'FCFA', '0 FCFA'],
    [undefined, 'FCFA', '0 FCFA'],
    ['abc', 'FCFA', '0 FCFA'],
    [NaN, 'FCFA', '0 FCFA'],
    ['225000', 'CDF', '225 000 CDF'],
    [999, 'FCFA', '999 FCFA'],
    [1000, 'FCFA', '1 000 FCFA'],
  ])('%j %s → %j', (v, devise, attendu) => {
    expect(formaterMontant(v, devise)).toBe(attendu);
  });
  it('defaults to FCFA', () => {
    expect(formaterMontant(12500)).toBe('12 500 FCFA');
  });
});

describe('field predicates', () => {
  const champs = MODULES.flatMap((m) => m.champs);
  it('the money fields of the five modules', () => {
    const montants = [...new Set(champs.filter((c) => estChampMontant(c.cle, c.type)).map((c) => c.cle))].sort();
    expect(montants).toEqual(
      [
        'montant_depense',
        'montant_mvt',
        'montant_total',
        'montant_verse',
        'prix_unitaire',
        'reste_a_payer',
        'valeur_stock',
      ].sort(),
    );
  });
  it.each([
    ['frais_km', 'entier', false],
    ['montant_pct', 'decimal', false],
    ['total_ventes', 'calcule', true],
    ['solde', 'texte', false],
    ['nb_total', 'entier', false],
    ['loyer_mensuel', 'decimal', true],
    ['quelconque', 'montant', true],
  ])('estChampMontant(%s, %s) = %s', (cle, type, attendu) => {
    expect(estChampMontant(cle, type)).toBe(attendu);
  });
  it.each([
    ['kilometrage', 'Kilométrage', true],
    ['distance', 'Distance (km)', true],
    ['distance_km', '', true],
    ['tarif_km', 'Tarif au km', false],
    ['okm', 'Skma', false],
  ])('estChampKilometrage(%s, %s) = %s', (cle, libelle, attendu) => {
    expect(estChampKilometrage(cle, libelle)).toBe(attendu);
  });
  it.each([
    ['part_pct', 'Part', true],
    ['pct', 'X', true],
    ['remise', 'Remise (%)', true],
    ['remise', 'Remise ()', true],
    ['%remise', 'Remise', true],
    ['taux_pourcentage', 'Taux', true],
    ['montant_pct', 'Montant', false],
    ['remise', 'Remise (%) accordée', false],
  ])('estChampPourcentage(%s, %s) = %s', (cle, libelle, attendu) => {
    expect(estChampPourcentage(cle, libelle)).toBe(attendu);
  });
});

describe('formaterValeur', () => {
  it.each([
    [{ cle: 'prix_unitaire', type: 'montant' }, '', '0 FCFA'],
    [{ cle: 'prix_unitaire', type: 'montant' }, '12\u00A0500,6', '12 501 FCFA'],
    [{ cle: 'prix_unitaire', type: 'montant' }, 12.99, '13 FCFA'],
    [{ cle: 'montant_total', type: 'calcule' }, 'n/a', '0 FCFA'],
    [{ cle: 'client_nom', type: 'texte' }, '', '—'],
    [{ cle: 'client_nom', type: 'texte' }, '   ', '—'],
    [{ cle: 'client_nom', type: 'texte' }, undefined, '—'],
    [{ cle: 'client_nom', type: 'texte' }, '  Mabiala ', 'Mabiala'],
    [{ cle: 'quantite', type: 'entier' }, 1250, '1 250'],
    [{ cle: 'quantite', type: 'entier' }, 2.5, '3'],
    [{ cle: 'quantite', type: 'entier' }, -1234567, '-1 234 567'],
    [{ cle: 'quantite', type: 'entier' }, 'beaucoup', 'beaucoup'],
    [{ cle: 'poids', type: 'decimal' }, 1234.567, '1 234,57'],
    [{ cle: 'poids', type: 'decimal' }, '10,5', '10,5'],
    [{ cle: 'kilometrage', libelle: 'Kilométrage', type: 'entier' }, 148200.4, '148 200 km'],
    [{ cle: 'remise_pct', libelle: 'Remise', type: 'decimal' }, 12.345, '12,35 %'],
    [{ cle: 'date_vente', type: 'date' }, '20/11/2026', '20/11/2026'],
    [{ cle: 'statut', type: 'statut' }, 'Actif', 'Actif'],
    [{ cle: 'est_exemple', type: 'texte' }, false, 'false'],
  ])('%j %j → %j', (champ, valeur, attendu) => {
    expect(formaterValeur(champ, valeur)).toBe(attendu);
  });
  it('uses the currency given', () => {
    expect(formaterValeur({ cle: 'montant_mvt', type: 'montant' }, 45000, 'CDF')).toBe('45 000 CDF');
  });
});

describe('lireSaisieNumerique', () => {
  it.each([
    ['12 500', false, 12500],
    ['12\u202F500', false, 12500],
    ['12,5', false, 125],
    ['12,5', true, 12.5],
    ['12.5', true, 12.5],
    ['12.', true, 12],
    ['-3', false, -3],
    ['-', false, ''],
    ['.', true, ''],
    ['-.', true, ''],
    ['', false, ''],
    ['abc', false, ''],
    ['1-2', false, ''],
    ['1.2.3', true, ''],
    ['--5', false, ''],
    ['007', false, 7],
    ['12a5', false, 125],
  ])('%j (décimal %s) → %j', (texte, decimal, attendu) => {
    expect(lireSaisieNumerique(texte, decimal)).toBe(attendu);
  });
});

describe('afficherSaisieNumerique', () => {
  it.each([
    ['', 'montant', false, ''],
    [undefined, 'montant', true, ''],
    [12500, 'montant', true, '12500'],
    [12500, 'montant', false, '12 500'],
    [12.99, 'montant', false, '12'],
    [-1234.9, 'entier', false, '-1 234'],
    [-0.5, 'entier', false, '0'],
    [1234.56789, 'decimal', false, '1 234,5679'],
    ['abc', 'montant', false, 'abc'],
    ['12 500', 'montant', false, '12 500'],
  ])('%j %s focus=%s → %j', (valeur, type, focus, attendu) => {
    expect(afficherSaisieNumerique(valeur, type, focus)).toBe(attendu);
  });
});

describe('editerDate (a date edited in place)', () => {
  // Selection as [start, end]; the caret alone is [n, n].
  it.each([
    ['month selected, first digit', '20/11/2026', [3, 5], '0', '20/01/2026', [4, 5]],
    ['month selected, second digit', '20/01/2026', [4, 5], '3', '20/03/2026', [5, 5]],
    ['day selected', '20/11/2026', [0, 2], '0', '00/11/2026', [1, 2]],
    ['day completed', '00/11/2026', [1, 2], '5', '05/11/2026', [2, 2]],
    ['year selected', '20/11/2026', [6, 10], '2', '20/11/2026', [7, 10]],
    ['year, third digit', '20/11/2026', [8, 10], '3', '20/11/2036', [9, 10]],
    ['year completed', '20/11/2036', [9, 10], '1', '20/11/2031', [10, 10]],
    ['Backspace after the month', '20/11/2026', [5, 5], 'Backspace', '20/1/2026', [4, 4]],
    ['Backspace after the slash', '20/11/2026', [6, 6], 'Backspace', '20/1/2026', [4, 4]],
    ['Delete before the year', '20/11/2026', [6, 6], 'Delete', '20/11/026', [6, 6]],
    ['Delete before the slash', '20/11/2026', [5, 5], 'Delete', '20/11/026', [5, 5]],
    ['Backspace on a selected month', '20/11/2026', [3, 5], 'Backspace', '20//2026', [3, 3]],
    ['Delete on a selection across parts', '20/11/2026', [1, 4], 'Delete', '2/1/2026', [1, 1]],
    ['digit in an emptied month', '20//2026', [3, 3], '0', '20/0/2026', [4, 4]],
    ['month completed', '20/0/2026', [4, 4], '4', '20/04/2026', [5, 5]],
    ['digit in a short year', '20/11/026', [6, 6], '2', '20/11/2026', [7, 7]],
    ['digit over a full part', '20/11/2026', [3, 3], '0', '20/01/2026', [4, 4]],
    ['digit at the end of a full part', '20/11/2026', [2, 2], '1', '20/11/2026', [4, 4]],
    ['a letter changes nothing', '20/11/2026', [3, 3], 'a', '20/11/2026', [3, 3]],
  ] as const)('%s', (_, texte, [debut, fin], touche, attendu, [d, f]) => {
    expect(editerDate(texte, debut, fin, touche)).toEqual({ texte: attendu, debut: d, fin: f });
  });
  it.each([
    ['caret at the end: the typing mask', '20/11/2', 8, 8, '0'],
    ['Backspace at the end', '20/11/2026', 10, 10, 'Backspace'],
    ['whole text selected', '20/11/2026', 0, 10, '1'],
    ['no slash yet', '2011', 1, 1, '5'],
    ['not a date', 'abc', 1, 1, '5'],
  ])('%s gives way to the mask', (_, texte, debut, fin, touche) => {
    expect(editerDate(texte, debut, fin, touche)).toBeNull();
  });
  it('judges each part on its own digits while editing', () => {
    expect(validerDateEnPlace('20//2026')).toEqual({ valide: true });
    expect(validerDateEnPlace('20/13/2026')).toEqual({ valide: false, erreur: MOIS });
    expect(validerDateEnPlace('32/1/2026')).toEqual({ valide: false, erreur: JOUR });
    expect(validerDateEnPlace('20/03/2026')).toEqual({ valide: true, iso: '2026-03-20' });
    expect(validerDateEnPlace('', true)).toEqual({ valide: false, erreur: OBLIG });
    expect(validerDateEnPlace('2013')).toEqual({ valide: false, erreur: MOIS });
  });
});

describe('numbers beyond what a number holds exactly', () => {
  it.each([
    ['999999999999999', 15],
    ['9999999999999999', 16],
    ['99999999999999999999', 20],
    ['000000000000000012', 2],
    ['12 500', 5],
    ['1234,5600', 6],
    ['0,000123', 3],
    ['-42', 2],
    ['', 0],
  ])('%j has %i significant digits', (texte, n) => {
    expect(chiffresSignificatifs(texte)).toBe(n);
  });
  it('refuses more than 15 significant digits with a message', () => {
    expect(controleSaisieNumerique('999999999999999')).toBeNull();
    expect(controleSaisieNumerique('9999999999999999')).toBe(MSG_NOMBRE_TROP_LONG);
    expect(controleSaisieNumerique('1234567890,123456')).toBe(MSG_NOMBRE_TROP_LONG);
    expect(MSG_NOMBRE_TROP_LONG).toContain('15 chiffres');
  });
});

describe('no value is ever shown in exponent notation', () => {
  const montant = { cle: 'montant_total', type: 'montant' };
  it.each([
    [1e21, '1 000 000 000 000 000 000 000 FCFA'],
    [-1e22, '-10 000 000 000 000 000 000 000 FCFA'],
    [1.25e24, '1 250 000 000 000 000 000 000 000 FCFA'],
    // What twenty nines times 12 500 used to show as "1.25e+24 FCFA".
    [Number('99999999999999999999') * 12500, '1 250 000 000 000 000 000 000 000 FCFA'],
    [Number.MAX_SAFE_INTEGER, '9 007 199 254 740 991 FCFA'],
  ])('formaterMontant(%d)', (n, attendu) => {
    expect(formaterMontant(n)).toBe(attendu);
    expect(formaterValeur(montant, n)).toBe(attendu);
  });
  it('nor in numbers, kilometres, inputs or free text', () => {
    const sansExposant = (t: string) => expect(t).not.toMatch(/e[+-]?\d/i);
    sansExposant(formaterValeur({ cle: 'quantite', type: 'entier' }, 1e21));
    sansExposant(formaterValeur({ cle: 'kilometrage', type: 'entier' }, 3e21));
    sansExposant(formaterValeur({ cle: 'note', type: 'texte' }, 1e21));
    sansExposant(formaterValeur({ cle: 'taux', type: 'decimal' }, 1e-7));
    for (const focus of [true, false]) {
      sansExposant(afficherSaisieNumerique(1e21, 'montant', focus));
      sansExposant(afficherSaisieNumerique(1e21, 'entier', focus));
      sansExposant(afficherSaisieNumerique(1e-7, 'decimal', focus));
    }
    expect(afficherSaisieNumerique(1e21, 'montant', true)).toBe('1000000000000000000000');
    expect(afficherSaisieNumerique(-0, 'montant', true)).toBe('0');
    expect(formaterValeur({ cle: 'kilometrage', type: 'entier' }, 3e21)).toBe('3 000 000 000 000 000 000 000 km');
  });
});

describe('amounts as drawn', () => {
  const NBSP = '\u00A0';
  it('holds digit groups and currency together with no-break spaces', () => {
    expect(formaterMontantAffiche(305000)).toBe(`305${NBSP}000${NBSP}FCFA`);
    expect(formaterMontantAffiche(-2000000000, 'CDF')).toBe(`-2${NBSP}000${NBSP}000${NBSP}000${NBSP}CDF`);
    // The copied and exported text keeps its ordinary spaces.
    expect(formaterMontant(305000)).toBe('305 000 FCFA');
  });
  it.each([
    ['Reste à recouvrer : 305 000 FCFA', `Reste à recouvrer : 305${NBSP}000${NBSP}FCFA`],
    ['Total : 1 250 000 CDF · Ventes : 4', `Total : 1${NBSP}250${NBSP}000${NBSP}CDF · Ventes : 4`],
    ['Quantité 159 999', `Quantité 159${NBSP}999`],
    ['12,5 %', `12,5${NBSP}%`],
    ['148 200 km', `148${NBSP}200${NBSP}km`],
    ['1 234,56', `1${NBSP}234,56`],
    ['Page 1 sur 3', 'Page 1 sur 3'],
    ['TOTAL (40)', 'TOTAL (40)'],
    ['20/11/2026', '20/11/2026'],
    ['Lot 12 articles', 'Lot 12 articles'],
  ])('%j', (texte, attendu) => {
    expect(insecables(texte)).toBe(attendu);
  });
});
