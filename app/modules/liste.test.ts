import { describe, expect, it } from 'vitest';
import { moduleParId } from '../donnees/catalogue';
import type { Fiche } from '../donnees/types';
import {
  basculerTri,
  colonnesListeTelephone,
  couleurStatut,
  ecrireContexteListe,
  filtrerFiches,
  indicateursAffiches,
  libelleCourtColonne,
  libelleEnregistrement,
  lireContexteListe,
  normaliserRecherche,
  oublierContextesListe,
  preparerFiches,
  statutCourt,
  texteCompte,
  totauxTelephone,
  trierFiches,
} from './liste';

const ventes = moduleParId('module1');
const clients = moduleParId('module2');

const vente = (id: string, extra: Partial<Fiche> = {}): Fiche => ({
  id,
  numero: id,
  modifie_le: '2026-01-01T00:00:00.000Z',
  est_exemple: false,
  est_formation: false,
  ...extra,
});

describe('normaliserRecherche and search', () => {
  it.each([
    ['Établissements', 'etablissements'],
    ['ÇA Coûte', 'ca coute'],
    ['Noël', 'noel'],
    ['', ''],
  ])('%j → %j', (texte, attendu) => {
    expect(normaliserRecherche(texte)).toBe(attendu);
  });
  const fiches: Fiche[] = [
    { id: 'a1b2c3', nom_complet: 'Établissements Mabiala', cree_le: '2026-03-04T10:11:12.000Z', est_exemple: false },
    { id: 'zz', nom_complet: 'Boutique Okemba', est_exemple: true, statut: 'Annulée' },
  ];
  it.each([
    ['etablissements', ['a1b2c3']],
    ['  ETABLISSEMENTS ', ['a1b2c3']],
    ['b2c', ['a1b2c3']],
    ['2026-03-04', ['a1b2c3']],
    ['false', ['a1b2c3']],
    ['true', ['zz']],
    ['annulee', ['zz']],
    ['', ['a1b2c3', 'zz']],
    ['introuvable', []],
  ])('%j finds %j', (q, ids) => {
    expect(filtrerFiches(fiches, q).map((f) => f.id)).toEqual(ids);
  });
  it('the status filter keeps exact matches only', () => {
    expect(filtrerFiches(fiches, '', 'Annulée').map((f) => f.id)).toEqual(['zz']);
    expect(filtrerFiches(fiches, '', 'annulée')).toEqual([]);
  });
});

describe('loading order and training filter', () => {
  it("keeps the mode's records, newest change first", () => {
    const r = preparerFiches(
      [
        vente('a', { modifie_le: '2026-01-01T00:00:00.000Z' }),
        vente('b', { modifie_le: '2026-03-01T00:00:00.000Z' }),
        vente('c', { modifie_le: '2026-02-01T00:00:00.000Z', est_formation: true }),
        vente('d', { modifie_le: '2026-02-01T00:00:00.000Z' }),
      ],
      false,
    );
    expect(r.map((f) => f.id)).toEqual(['b', 'd', 'a']);
    expect(preparerFiches([vente('c', { est_formation: true }), vente('a')], true).map((f) => f.id)).toEqual(['c']);
  });
});

describe('trierFiches', () => {
  it.each([
    ['numero', 'asc', ['VTE-2026-011', 'VTE-2026-4821', 'VTE-2026-9'], ['VTE-2026-011', 'VTE-2026-4821', 'VTE-2026-9']],
    [
      'numero',
      'desc',
      ['VTE-2026-011', 'VTE-2026-4821', 'VTE-2026-9'],
      ['VTE-2026-9', 'VTE-2026-4821', 'VTE-2026-011'],
    ],
    ['date_vente', 'asc', ['02/01/2026', '31/12/2025', '15/06/2025'], ['15/06/2025', '31/12/2025', '02/01/2026']],
    ['montant_total', 'asc', [100000, '', 9000], ['', 9000, 100000]],
    ['quantite', 'desc', [2, 10, 1], [10, 2, 1]],
    ['client_nom', 'asc', ['Zoé', 'éric', 'Alain'], ['Alain', 'éric', 'Zoé']],
  ])('%s %s', (cle, sens, valeurs, attendu) => {
    const fiches = valeurs.map((v, i) => vente(`f${i}`, { [cle]: v }));
    expect(trierFiches(fiches, ventes, cle, sens as 'asc' | 'desc').map((f) => f[cle])).toEqual(attendu);
  });
  it('equal keys keep the base order in both directions', () => {
    const fiches = ['x', 'y', 'z'].map((id) => vente(id, { statut: 'Actif' }));
    expect(trierFiches(fiches, ventes, 'statut', 'asc').map((f) => f.id)).toEqual(['x', 'y', 'z']);
    expect(trierFiches(fiches, ventes, 'statut', 'desc').map((f) => f.id)).toEqual(['x', 'y', 'z']);
  });
  it('a click on the sort column flips it, another column sorts ascending', () => {
    expect(basculerTri('numero', 'desc', 'numero')).toEqual({ triColonne: 'numero', triSens: 'asc' });
    expect(basculerTri('numero', 'asc', 'date_vente')).toEqual({ triColonne: 'date_vente', triSens: 'asc' });
  });
});

describe('indicators and header over shown rows', () => {
  const exemples = [1, 2, 3].map((n) =>
    vente(`ex-module1-${n}`, {
      est_exemple: true,
      montant_total: 1000,
      reste_a_payer: 0,
      statut: 'Actif',
    }),
  );
  const reelles = [
    vente('r1', { montant_total: 5000, reste_a_payer: 2000, statut: 'Actif' }),
    vente('r2', { montant_total: 7000, reste_a_payer: 0, statut: 'Annulée' }),
  ];
  it('two real rows and three samples count only the real ones', () => {
    expect(indicateursAffiches(ventes, [...exemples, ...reelles]).map((i) => i.texte)).toEqual([
      '5 000 FCFA',
      '2 000 FCFA',
      '1',
      '2',
    ]);
    expect(texteCompte([...exemples, ...reelles], true)).toBe('5 éléments');
  });
  it('samples alone are counted, and the header says so', () => {
    expect(indicateursAffiches(ventes, exemples, 'CDF').map((i) => i.texte)).toEqual(['3 000 CDF', '0 CDF', '3', '3']);
    expect(texteCompte(exemples, true)).toBe('3 éléments (exemples)');
  });
  it.each([
    [[], true, '0 élément'],
    [[vente('a')], true, '1 élément'],
    [[vente('a'), vente('b')], false, '2 éléments · Lecture seule'],
  ] as Array<[Fiche[], boolean, string]>)('header %#', (fiches, peutEcrire, attendu) => {
    expect(texteCompte(fiches, peutEcrire)).toBe(attendu);
  });
  it('no row gives zero everywhere', () => {
    expect(indicateursAffiches(ventes, []).map((i) => i.valeur)).toEqual([0, 0, 0, 0]);
  });
});

describe('libelleEnregistrement', () => {
  it.each([
    [{ id: 'i', numero: 'VTE-1', designation: ' Lot A ' }, 'Lot A'],
    [{ id: 'i', nom_complet: 'Mabiala', code_client: 'CLI-1' }, 'Mabiala'],
    [{ id: 'i', reference_mvt: 'CAI-1', motif: 'x' }, 'CAI-1'],
    [{ id: 'i', motif: 'x' }, 'i'],
    [{ id: '', reference_dep: 'DEP-1' }, 'DEP-1'],
    [{ id: '', autre: 'x', code_barre: '  ', numero_bis: 'N2' }, 'N2'],
    [{ id: '' }, ''],
  ])('%j → %j', (fiche, attendu) => {
    expect(libelleEnregistrement(fiche)).toBe(attendu);
  });
});

describe('phone table', () => {
  it.each([
    ['module1', ['numero', 'montant_total', 'statut'], ['Réf.', 'Montant', 'Statut'], ['left', 'right', 'center']],
    ['module2', ['code_client', 'nom_complet', 'statut'], ['Code client', 'Nom', 'Statut'], ['left', 'left', 'center']],
    [
      'module3',
      ['reference_article', 'prix_unitaire', 'statut'],
      ['Réf.', 'Prix', 'Statut'],
      ['left', 'right', 'center'],
    ],
    ['module4', ['reference_mvt', 'montant_mvt', 'statut'], ['Réf.', 'Montant', 'Statut'], ['left', 'right', 'center']],
    [
      'module5',
      ['reference_dep', 'montant_depense', 'statut'],
      ['Réf.', 'Montant', 'Statut'],
      ['left', 'right', 'center'],
    ],
  ])('%s', (id, cles, libelles, aligns) => {
    const c = colonnesListeTelephone(moduleParId(id), 3);
    expect(c.map((x) => x.cle)).toEqual(cles);
    expect(c.map((x) => x.libelleCourt)).toEqual(libelles);
    expect(c.map((x) => x.align)).toEqual(aligns);
  });
  it('a module without status keeps three columns', () => {
    const m = { ...ventes, colonnes: ['numero', 'date_vente', 'client_nom', 'montant_total'] };
    expect(colonnesListeTelephone(m).map((x) => x.cle)).toEqual(['numero', 'date_vente', 'montant_total']);
  });
  it('footer totals sum the money columns', () => {
    const colonnes = colonnesListeTelephone(ventes);
    const lignes = [
      vente('a', { montant_total: 1000.555 }),
      vente('b', { montant_total: '' }),
      vente('c', { montant_total: '2 000' }),
      vente('d', { montant_total: 'n/a' }),
    ];
    expect(totauxTelephone(lignes, colonnes)).toEqual({ montant_total: 3000.56 });
    expect(totauxTelephone([], colonnes)).toBeNull();
    expect(totauxTelephone(lignes, colonnesListeTelephone(clients))).toBeNull();
  });
  it.each([
    [{ type: 'statut', libelle: 'État' }, 'Statut'],
    [{ type: 'texte', libelle: 'Immatriculation du véhicule' }, 'Véhicule'],
    [{ type: 'texte', libelle: 'N° dossier' }, 'Réf.'],
    [{ type: 'texte', libelle: 'Réf. client' }, 'Réf.'],
    [{ type: 'select', libelle: 'Categorie de dépense' }, 'Cat.'],
    [{ type: 'texte', libelle: 'Conducteur principal' }, 'Conducteur'],
    [{ type: 'date', libelle: 'Date de paiement (si acompte)' }, 'Date'],
    [{ type: 'montant', libelle: 'Montant réellement versé' }, 'Versé'],
    [{ type: 'montant', libelle: 'Montant attendu' }, 'Attendu'],
    [{ type: 'montant', libelle: 'Total des arriérés' }, 'Arriéré'],
    [{ type: 'montant', libelle: 'Solde (FCFA)' }, 'Solde'],
    [{ type: 'montant', libelle: 'Coût total' }, 'Coût'],
    [{ type: 'montant', libelle: 'Total général' }, 'Montant'],
    [{ type: 'montant', libelle: 'Valeur du stock' }, 'Prix'],
    [{ type: 'texte', libelle: 'Ville / Quartier' }, 'Ville'],
    [{ type: 'texte', libelle: 'Client' }, 'Client'],
    [{ type: 'texte', libelle: 'Fournisseur ou bénéficiaire' }, 'Fournisseur'],
    [{ type: 'texte', libelle: 'Un intitulé vraiment long' }, 'Un intitulé vraiment long'],
  ] as Array<[{ type: 'texte'; libelle: string }, string]>)('heading of %j', (champ, attendu) => {
    expect(libelleCourtColonne(champ, 'x')).toBe(attendu);
  });
});

describe('status texts and colours', () => {
  it.each([
    ['', '—', null],
    ['Actif', 'Actif', 'vert'],
    ['Validé', 'Validé', 'vert'],
    ['Annulée', 'Annulé', 'rouge'],
    ['Stock bas', 'Stock bas', 'orange'],
    ['Paiement partiel', 'Partiel', 'orange'],
    ['En attente de validation', 'En attente', 'vert'],
    ['En attente', 'En attente', 'orange'],
    ['Soldé', 'Versé', null],
    ['Contribution versée', 'Versée', 'vert'],
    ['Réglé', 'Payé', null],
    ['Archivé', 'Clos', 'gris'],
    ['Impayé', 'Retard', 'vert'],
    ['En retard', 'Retard', 'rouge'],
    ['Véhicule au garage', 'Réparation', 'orange'],
    ['Conforme aux normes', 'Conforme', 'vert'],
    ['Nouveau', 'Nouveau', null],
    ['Provisionnement-exceptionnel', 'Provisionnement-exceptionnel', null],
    ['Brouillon interne du service', 'Brouillon', 'vert'],
    ['Xy zzzzzzzzzzzzzz', 'Xy zzzzzzzzzzzzzz', null],
  ])('%j → %j, %j', (statut, court, couleur) => {
    expect(statutCourt(statut)).toBe(court);
    expect(couleurStatut(statut)).toBe(couleur);
  });
});

describe('list context', () => {
  it('is remembered per module until forgotten', () => {
    oublierContextesListe();
    expect(lireContexteListe(ventes)).toEqual({
      recherche: '',
      filtreStatut: 'TOUS',
      triColonne: 'numero',
      triSens: 'desc',
      scrollY: 0,
    });
    ecrireContexteListe('module1', { ...lireContexteListe(ventes), recherche: 'lot', scrollY: 120 });
    expect(lireContexteListe(ventes).recherche).toBe('lot');
    expect(lireContexteListe(clients).recherche).toBe('');
    oublierContextesListe();
    expect(lireContexteListe(ventes).scrollY).toBe(0);
  });
});
