import { describe, expect, it } from 'vitest';
import {
  afficherSaisieNumerique,
  dateDuJour,
  estChampKilometrage,
  estChampMontant,
  estChampPourcentage,
  formaterMontant,
  formaterValeur,
  isoVersDateFr,
  lireSaisieNumerique,
  masquerDate,
  segmentDate,
  validerDate,
  validerDatePartielle,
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
