import { describe, expect, it } from 'vitest';
import {
  MODULES,
  estEntree,
  evaluerCalcules,
  evaluerIndicateurs,
  moduleParId,
  moduleParTable,
  numeroAuto,
  valeurAuto,
} from './catalogue';
import { schema } from './base';

const valeurs = (id: string, fiches: Record<string, unknown>[]) =>
  evaluerIndicateurs(moduleParId(id), fiches).map((i) => i.valeur);
const echantillons = (id: string) => moduleParId(id).exemples.map((e) => evaluerCalcules(moduleParId(id), e));

describe('catalogue', () => {
  it('holds the five modules in order with their tables', () => {
    expect(MODULES.map((m) => [m.id, m.table, m.nomCourt])).toEqual([
      ['module1', 'ventes_factures', 'Ventes'],
      ['module2', 'clients_repertoire', 'Clients'],
      ['module3', 'articles_stock', 'Stocks'],
      ['module4', 'mouvements_caisse', 'Caisse'],
      ['module5', 'depenses_rapports', 'Dépenses'],
    ]);
  });

  it('falls back to the first module for an unknown id, and finds tables', () => {
    expect(moduleParId('module9').id).toBe('module1');
    expect(moduleParId(null).id).toBe('module1');
    expect(moduleParTable('articles_stock')?.id).toBe('module3');
    expect(moduleParTable('comptes')).toBeUndefined();
  });

  it('derives the store indexes from the first four list columns', () => {
    const stores = Object.fromEntries(schema().map((s) => [s.nom, [s.cle, ...s.index]]));
    expect(stores.ventes_factures).toEqual([
      'id',
      'cree_le',
      'est_exemple',
      'est_formation',
      'numero',
      'date_vente',
      'client_nom',
      'montant_total',
    ]);
    expect(stores.mouvements_caisse).toEqual([
      'id',
      'cree_le',
      'est_exemple',
      'est_formation',
      'reference_mvt',
      'date_mvt',
      'type_mouvement',
      'mode_paiement',
    ]);
    expect(stores.journal).toEqual(['id', 'horodatage', 'action', 'cible']);
  });

  it('gives the indicator figures of the samples', () => {
    expect(valeurs('module1', echantillons('module1'))).toEqual([587000, 457000, 3, 3]);
    expect(valeurs('module4', echantillons('module4'))).toEqual([0, 140000, -140000, 3]);
    expect(valeurs('module3', echantillons('module3'))[1]).toBe(1);
    expect(echantillons('module1').map((f) => [f.montant_total, f.reste_a_payer])).toEqual([
      [225000, 180000],
      [74000, 54000],
      [288000, 223000],
    ]);
  });

  it.each([
    ['empty list gives zeros', 'module1', [], [0, 0, 0, 0]],
    [
      'a cancelled sale counts in the total only',
      'module1',
      [
        { montant_total: 5000, reste_a_payer: 1000, statut: 'Annulée' },
        { montant_total: 200, statut: 'Actif' },
      ],
      [200, 0, 1, 2],
    ],
    [
      'status test is case-sensitive',
      'module1',
      [{ montant_total: 10, statut: 'annulée' }, { statut: 'actif' }],
      [10, 0, 0, 2],
    ],
    [
      'Rentrée is an entry, no type is an exit',
      'module4',
      [
        { type_mouvement: 'Rentrée', montant_mvt: 700 },
        { montant_mvt: 200 },
        { type_mouvement: 'ENTRÉE', montant_mvt: '100', statut: 'Annulée' },
      ],
      [700, 200, 500, 0],
    ],
    [
      'empty quantity and threshold is an alert',
      'module3',
      [
        { quantite_stock: '', seuil_alerte: '' },
        { quantite_stock: 5, seuil_alerte: 2 },
        { quantite_stock: 9, seuil_alerte: 1, statut: 'Stock bas' },
      ],
      [0, 2, 0, 3],
    ],
  ])('%s', (_nom, id, fiches, attendu) => {
    expect(valeurs(id, fiches as Record<string, unknown>[])).toEqual(attendu);
  });

  it('gives NaN for a sum over a text amount (shown as 0 by the formatter)', () => {
    expect(valeurs('module5', [{ montant_depense: 'beaucoup' }])[0]).toBeNaN();
  });

  it.each([
    [{ quantite: 3, prix_unitaire: 1000, montant_verse: 5000 }, 3000, 0],
    [{ quantite: '2', prix_unitaire: '1500', montant_verse: '' }, 3000, 3000],
    [{ quantite: -4, prix_unitaire: 100 }, 0, 0],
    [{ quantite: 'abc', prix_unitaire: 100 }, 0, 0],
  ])('computes sale totals without negatives: %o', (v, total, reste) => {
    const r = evaluerCalcules(moduleParId('module1'), v);
    expect([r.montant_total, r.reste_a_payer]).toEqual([total, reste]);
  });

  it.each([
    ['Entrée', true],
    ['entree', true],
    ['ENTRÉE', true],
    ['Sortie', false],
    [undefined, false],
    [42, false],
  ])('cash direction of %s', (type, entree) => expect(estEntree({ type_mouvement: type })).toBe(entree));

  it.each([
    // 2026-05-02T10:00:00.123Z
    [1777716000123, 'VTE-2026-0123'],
    [1777716005678, 'VTE-2026-5678'],
    // Ten seconds later, same four last digits: same proposal.
    [1777716010123, 'VTE-2026-0123'],
    // 1999-06-21T21:20:00.000Z
    [930000000000, 'VTE-1999-0000'],
  ])('the number proposed at %i is %s', (ms, attendu) => expect(numeroAuto('VTE', new Date(ms))).toBe(attendu));

  it('the first fields of a sale propose its number and the date', () => {
    const d = new Date(1777716000123);
    expect(valeurAuto(moduleParId('module1').champs[0], d)).toBe('VTE-2026-0123');
    expect(valeurAuto(moduleParId('module1').champs[1], d)).toBe('02/05/2026');
    expect(valeurAuto(moduleParId('module1').champs[2], d)).toBeUndefined();
  });
});
