import { describe, expect, it } from 'vitest';
import {
  clicEntete,
  defilementLateral,
  lignesTexteCellule,
  selectionBasculee,
  selectionTout,
  toutSelectionne,
} from './tableListe';

const ens = (...ids: string[]) => new Set(ids);

describe('list table rules', () => {
  it.each([
    ['adds a row', ['a'], 'b', ['a', 'b']],
    ['takes a row out', ['a', 'b'], 'a', ['b']],
    ['from nothing', [], 'a', ['a']],
  ])('a row tick %s', (_nom, avant, id, apres) => {
    expect([...selectionBasculee(ens(...avant), id)].sort()).toEqual(apres);
  });

  it.each([
    ['every row shown selected', ['a', 'b'], ['a', 'b'], true, []],
    ['one row missing', ['a', 'b'], ['a'], false, ['a', 'b']],
    ['as many selected, but one hidden by the search', ['a', 'b'], ['a', 'z'], false, ['a', 'b']],
    ['no row shown', [], [], false, []],
  ])('"Tout sélectionner" with %s', (_nom, ids, selection, coche, apres) => {
    expect(toutSelectionne(ids, ens(...selection))).toBe(coche);
    expect([...selectionTout(ids, ens(...selection))].sort()).toEqual(apres);
  });

  it.each([
    [
      'a click on another heading sorts by it, ascending',
      1,
      'client_nom',
      null,
      { triColonne: 'client_nom', triSens: 'asc' },
    ],
    ['a click on the sorted heading turns the order', 1, 'numero', null, { triColonne: 'numero', triSens: 'asc' }],
    [
      'the double click gives the sort back',
      2,
      'client_nom',
      { cle: 'client_nom', triColonne: 'numero', triSens: 'desc' },
      { triColonne: 'numero', triSens: 'desc' },
    ],
    [
      'a double click on another heading changes nothing',
      2,
      'ville',
      { cle: 'client_nom', triColonne: 'numero', triSens: 'desc' },
      null,
    ],
  ] as const)('%s', (_nom, detail, cle, avant, tri) => {
    const r = clicEntete(detail, cle, { triColonne: 'numero', triSens: 'desc' }, avant);
    expect(r.tri).toEqual(tri);
    expect(r.avant).toEqual(detail >= 2 ? null : { cle, triColonne: 'numero', triSens: 'desc' });
  });

  it.each([
    [56, 8, 17.55, 1, 2],
    [56, 8, 17.55, 1.2, 1],
    [56, 10, 17.55, 1, 2],
    [56, 11, 17.55, 1, 1],
    [50, 6, 13, 1.5, 1],
  ])('row %d, margin %d, text %d at scale %d: %d line(s)', (hauteur, marge, texte, echelle, lignes) => {
    expect(lignesTexteCellule(hauteur, marge, texte, echelle)).toBe(lignes);
  });

  it.each([
    [[100, 200], 300, 300, false],
    [[100, 200.4], 300, 300.4, false],
    [[100, 201], 300, 301, true],
    [[100, 200], 0, 300, false],
  ])('columns %j in %d px: total %d, sideways scroll %s', (largeurs, disponible, total, defile) => {
    expect(defilementLateral(largeurs, disponible)).toEqual({ total, defile });
  });
});
