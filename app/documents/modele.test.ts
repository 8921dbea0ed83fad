// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { MODULES, evaluerCalcules, moduleParId } from '../donnees/catalogue';
import { fusionnerCellule, fusionnerColonne, lirePreferencesAlignement } from './alignement';
import { STRUCTURE_DEFAUT } from '../donnees/identite';
import { documentHtml, echapperHtml, imageSure } from './html';
import {
  colonnesDocument,
  construireDocument,
  estDocumentDeReglement,
  ficheVierge,
  titreFiche,
  titreListe,
} from './modele';
import { memoriserOrientation } from './orientation';

const ventes = moduleParId('module1');
const clients = moduleParId('module2');
const caisse = moduleParId('module4');

const vente = (extra: Record<string, unknown> = {}) =>
  evaluerCalcules(ventes, {
    id: 'a1b2c3d4-0000-4000-8000-000000000001',
    numero: 'VTE-2026-0001',
    date_vente: '12/12/2026',
    client_nom: 'Établissements Mabiala',
    designation: 'Lot standard A',
    quantite: 18,
    prix_unitaire: 12500,
    montant_verse: 45000,
    mode_reglement: 'Espèces',
    statut: 'Actif',
    observations: 'RAS',
    ...extra,
  });

beforeEach(() => localStorage.clear());

describe('estDocumentDeReglement', () => {
  it.each([
    ['module1', true],
    ['module2', false],
    ['module3', false],
    ['module4', true],
    ['module5', false],
  ])('%s → %s', (id, attendu) => {
    const m = moduleParId(id);
    expect(estDocumentDeReglement(`${m.objetCentral} ${m.objetCentral} ${m.table}`)).toBe(attendu);
  });
  it.each(['Reçu de loyer', 'QUITTANCE', 'Bon de commande', 'Décharge', 'Indemnités'])(
    '%s is a payment document',
    (t) => {
      expect(estDocumentDeReglement(t)).toBe(true);
    },
  );
});

describe('record sheet', () => {
  it('states a sale of 225 000 in words, in the display currency', () => {
    const f = vente({ quantite: 18, prix_unitaire: 12500 });
    expect(f.montant_total).toBe(225000);
    const fcfa = construireDocument([f], titreFiche(ventes), 'portrait', 'fiche', ventes, 'FCFA', STRUCTURE_DEFAUT);
    expect(fcfa.mentionSommeEnLettres).toBe('Deux cent vingt-cinq mille francs CFA');
    const cdf = construireDocument([f], titreFiche(ventes), 'portrait', 'fiche', ventes, 'CDF', STRUCTURE_DEFAUT);
    expect(cdf.mentionSommeEnLettres).toBe('Deux cent vingt-cinq mille francs congolais');
    expect(fcfa.sousTitre).toBe('Ventes et facturation — Document officiel Portrait (A4 vertical)');
    expect(fcfa.reference).toBe('VTE-2026-0001');
    expect(fcfa.entetes).toEqual([]);
    expect(fcfa.signable).toBe(true);
    expect(documentHtml(fcfa)).toContain(
      'Arrêté le présent document à la somme de :</b> <strong>Deux cent vingt-cinq mille francs CFA.</strong>',
    );
  });

  it('falls back to the amount received when the total is 0', () => {
    const f = vente({ quantite: 0, montant_verse: 5000 });
    const d = construireDocument([f], titreFiche(ventes), 'portrait', 'fiche', ventes, 'FCFA', STRUCTURE_DEFAUT);
    expect(d.mentionSommeEnLettres).toBe('Cinq mille francs CFA');
  });

  it('never states an amount for clients, and none when every amount is 0', () => {
    const c = construireDocument(
      [{ id: 'c1', code_client: 'CLI-1', nom_complet: 'Okemba', prix: 5 }],
      titreFiche(clients),
      'portrait',
      'fiche',
      clients,
      'FCFA',
      STRUCTURE_DEFAUT,
    );
    expect(c.mentionSommeEnLettres).toBeUndefined();
    const zero = construireDocument(
      [vente({ quantite: 0, prix_unitaire: '', montant_verse: '' })],
      titreFiche(ventes),
      'portrait',
      'fiche',
      ventes,
      'FCFA',
      STRUCTURE_DEFAUT,
    );
    expect(zero.mentionSommeEnLettres).toBeUndefined();
  });

  it('falls back to the first money field holding an amount', () => {
    const d = construireDocument(
      [vente({ quantite: 0, montant_verse: 0, prix_unitaire: 1001 })],
      titreFiche(ventes),
      'portrait',
      'fiche',
      ventes,
      'FCFA',
      STRUCTURE_DEFAUT,
    );
    expect(d.mentionSommeEnLettres).toBe('Mille un francs CFA');
  });

  it('states the amount of a cash movement', () => {
    const d = construireDocument(
      [{ id: 'k1', reference_mvt: 'CAI-1', montant_mvt: 30000 }],
      titreFiche(caisse),
      'portrait',
      'fiche',
      caisse,
      'FCFA',
      STRUCTURE_DEFAUT,
    );
    expect(d.mentionSommeEnLettres).toBe('Trente mille francs CFA');
  });

  it('has one box per field, money flagged, long and multi-line values on a full line', () => {
    const long = 'x'.repeat(49);
    const d = construireDocument(
      [vente({ client_nom: long })],
      titreFiche(ventes),
      'portrait',
      'fiche',
      ventes,
      'FCFA',
      STRUCTURE_DEFAUT,
    );
    const paires = d.pairesFiche!;
    expect(paires).toHaveLength(ventes.champs.length);
    expect(paires.map((p) => p.estMontant)).toEqual(
      ventes.champs.map((c) => ['prix_unitaire', 'montant_total', 'montant_verse', 'reste_a_payer'].includes(c.cle)),
    );
    expect(paires.filter((p) => p.pleineLargeur).map((p) => p.valeur)).toEqual([long, 'RAS']);
    expect(paires.find((p) => p.libelle.startsWith('Montant total'))?.valeur).toBe('225 000 FCFA');
  });

  it('uses the first 8 characters of the id when the first column is empty', () => {
    const d = construireDocument([vente({ numero: '' })], 'x', 'portrait', 'fiche', ventes, 'FCFA', STRUCTURE_DEFAUT);
    expect(d.reference).toBe('a1b2c3d4');
  });

  it('builds a list when a sheet is asked for several records', () => {
    const d = construireDocument(
      [vente(), vente({ id: 'z2' })],
      'x',
      'portrait',
      'fiche',
      ventes,
      'FCFA',
      STRUCTURE_DEFAUT,
    );
    expect(d.pairesFiche).toBeUndefined();
    expect(d.lignes).toHaveLength(2);
  });
});

describe('list', () => {
  it('widens sales to 9 columns in landscape and never adds observations', () => {
    expect(colonnesDocument(ventes, 'landscape')).toEqual([
      'numero',
      'date_vente',
      'client_nom',
      'montant_total',
      'reste_a_payer',
      'statut',
      'designation',
      'quantite',
      'prix_unitaire',
    ]);
    expect(colonnesDocument(ventes, 'portrait')).toEqual(ventes.colonnes);
    for (const m of MODULES) {
      const cols = colonnesDocument(m, 'landscape');
      expect(cols.length).toBeLessThanOrEqual(9);
      expect(cols.some((c) => m.champs.find((ch) => ch.cle === c)?.type === 'textarea')).toBe(false);
    }
  });

  it('totals the money columns only, the first cell counting the records', () => {
    const fiches = [
      vente(),
      vente({ id: 'b', quantite: 2, prix_unitaire: 1000, montant_verse: 0 }),
      vente({ id: 'c', quantite: 'abc', montant_verse: 0 }),
    ];
    const d = construireDocument(fiches, titreListe(ventes), 'landscape', 'liste', ventes, 'FCFA', STRUCTURE_DEFAUT);
    expect(d.entetes).toEqual([
      'Numéro de vente',
      'Date',
      'Client',
      'Montant total',
      'Reste à payer',
      'Statut',
      'Article ou prestation',
      'Quantité',
      'Prix unitaire',
    ]);
    expect(d.ligneTotaux).toEqual(['TOTAL (3)', '', '', '227 000 FCFA', '182 000 FCFA', '', '', '', '26 000 FCFA']);
    expect(d.lignes[1]).toEqual([
      'VTE-2026-0001',
      '12/12/2026',
      'Établissements Mabiala',
      '2 000 FCFA',
      '2 000 FCFA',
      'Actif',
      'Lot standard A',
      '2',
      '1 000 FCFA',
    ]);
    expect(d.reference).toBeUndefined();
    expect(d.sousTitre).toBeUndefined();
  });

  it('has no totals row without records or without money columns', () => {
    expect(
      construireDocument([], 't', 'portrait', 'liste', ventes, 'FCFA', STRUCTURE_DEFAUT).ligneTotaux,
    ).toBeUndefined();
    const c = construireDocument(
      [{ id: 'c1', code_client: 'CLI' }],
      't',
      'portrait',
      'liste',
      clients,
      'FCFA',
      STRUCTURE_DEFAUT,
    );
    expect(c.ligneTotaux).toBeUndefined();
    expect(c.reference).toBe('CLI');
  });

  it('carries default and stored alignments of headings and cells', () => {
    fusionnerColonne('module1', 'client_nom', { h: 'right' });
    fusionnerCellule('module1', 'a1b2c3d4-0000-4000-8000-000000000001', 'numero', { v: 'top', pad: 'confort' });
    const d = construireDocument(
      [vente()],
      't',
      'portrait',
      'liste',
      ventes,
      'FCFA',
      STRUCTURE_DEFAUT,
      lirePreferencesAlignement('module1'),
    );
    expect(d.alignements).toEqual(['center', 'center', 'right', 'right', 'right', 'center']);
    expect(d.alignementsCellules[0][0]).toEqual({ h: 'center', v: 'top', pad: 'confort' });
    expect(d.alignementsEntetes[0]).toEqual({ h: 'center', v: 'middle', pad: 'normal' });
    expect(documentHtml(d)).toContain('text-align:center;vertical-align:top;padding:14px 16px');
  });
});

describe('blank form', () => {
  it('has the first five typed fields in portrait and twelve numbered rows', () => {
    const d = ficheVierge(ventes, STRUCTURE_DEFAUT, 'portrait');
    expect(d.entetes).toEqual([
      'Repère',
      'Numéro de vente',
      'Date',
      'Client',
      'Article ou prestation',
      'Quantité',
      'Reporté',
      'Réf. app',
    ]);
    expect(d.lignes).toHaveLength(12);
    expect(d.lignes[11]).toEqual(['12', '', '', '', '', '', '[ ]', '']);
    expect(d.titre).toBe('Fiche de saisie vierge — Ventes et facturation');
    expect(d.signable).toBe(false);
  });

  it('skips computed fields and takes eight fields, ten rows in landscape', () => {
    const d = ficheVierge(ventes, STRUCTURE_DEFAUT, 'landscape');
    expect(d.entetes.slice(1, -2)).toEqual([
      'Numéro de vente',
      'Date',
      'Client',
      'Article ou prestation',
      'Quantité',
      'Prix unitaire',
      'Montant encaissé',
      'Mode de règlement',
    ]);
    expect(d.lignes).toHaveLength(10);
  });

  it('opens in the remembered orientation when none is given', () => {
    expect(ficheVierge(ventes, STRUCTURE_DEFAUT).orientation).toBe('landscape');
    memoriserOrientation('vierge', 'portrait');
    expect(ficheVierge(ventes, STRUCTURE_DEFAUT).orientation).toBe('portrait');
  });
});

describe('HTML page', () => {
  it.each([
    ['<b>gras</b>', '&lt;b&gt;gras&lt;/b&gt;'],
    ['Tom & "Jerry"', 'Tom &amp; &quot;Jerry&quot;'],
    ['&lt;', '&amp;lt;'],
  ])('escapes %s', (brut, attendu) => {
    expect(echapperHtml(brut)).toBe(attendu);
  });

  it('prints record text as characters, never as markup', () => {
    const d = construireDocument(
      [vente({ client_nom: '<b>Client</b>', observations: '<script>x()</script>' })],
      't<i>',
      'portrait',
      'liste',
      ventes,
      'FCFA',
      { ...STRUCTURE_DEFAUT, nomOrganisme: '<img src=x onerror=alert(1)>' },
    );
    const html = documentHtml(d);
    expect(html).toContain('&lt;b&gt;Client&lt;/b&gt;');
    expect(html).not.toContain('<b>Client');
    expect(html).not.toContain('<img src=x');
    expect(html).toContain('<title>t&lt;i&gt;</title>');
    const page = new DOMParser().parseFromString(html, 'text/html');
    expect(page.querySelector('tbody td:nth-child(3)')?.textContent).toBe('<b>Client</b>');
  });

  it.each([
    ['data:image/png;base64,iVBORw0KGgo=', true],
    ['data:image/svg+xml;base64,PHN2Zz4=', true],
    ['javascript:alert(1)', false],
    ['data:text/html;base64,PHNjcmlwdD4=', false],
    ['data:image/png;base64,abc" onerror="x', false],
    ['https://exemple.test/logo.png', false],
  ])('inserts an image %s only when it is an image data URL (%s)', (url, admis) => {
    expect(imageSure(url) !== null).toBe(admis);
    const html = documentHtml(
      ficheVierge(ventes, { ...STRUCTURE_DEFAUT, afficherLogo: true, logoDataUrl: url }, 'portrait'),
    );
    expect(html.includes('<div class="logo"><img')).toBe(admis);
  });

  it('lays the page out in the document orientation with its footer and signature', () => {
    const s = { ...STRUCTURE_DEFAUT, villeSignature: '', signataireTitre: 'M.', signataireNom: 'Ngoma' };
    const d = construireDocument([vente()], 't', 'landscape', 'liste', ventes, 'FCFA', s);
    const html = documentHtml(d);
    expect(html).toContain('@page{size:A4 landscape;margin:10mm;}');
    expect(html).toContain('A4 Paysage · Page 1 sur 1');
    expect(html).toContain('Fait à ________, le ');
    expect(html).toContain('Signature et cachet');
    expect(html).toContain('<div class="nom">M. Ngoma</div>');
    expect(documentHtml(ficheVierge(ventes, s, 'portrait'))).not.toContain('class="signature"');
  });

  it('numbers the printed pages of a long list instead of claiming a single page', () => {
    const fiches = Array.from({ length: 40 }, (_, i) => vente({ id: `v${i}` }));
    const html = documentHtml(construireDocument(fiches, 't', 'portrait', 'liste', ventes, 'FCFA', STRUCTURE_DEFAUT));
    expect(html).toContain('@bottom-right{content:"A4 Portrait · Page " counter(page) " sur " counter(pages)');
    expect(html).not.toContain('Page 1 sur 1');
    expect(html).toContain('table.donnees thead{display:table-header-group}');
  });
});
