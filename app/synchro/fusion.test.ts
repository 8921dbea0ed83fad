import { describe, expect, it } from 'vitest';
import type { Fiche } from '../donnees/types';
import { fusionnerEnregistrements } from './fusion';

const T = 'clients_repertoire';
const base: Fiche = {
  id: 'c1',
  nom_complet: 'Awa Diallo',
  ville: 'Brazzaville',
  op_uuid: 'op-a',
  version_enregistrement: 2,
  cree_le: '2026-01-01T00:00:00.000Z',
  modifie_le: '2026-01-02T00:00:00.000Z',
  est_exemple: false,
  est_formation: false,
};

type Cas = [string, Fiche | null, Fiche, 'ajoutes' | 'remplaces' | 'conflits' | 'ignore'];
const cas: Cas[] = [
  ['absent here: added', null, base, 'ajoutes'],
  [
    'higher version in the package: replaced',
    base,
    { ...base, ville: 'Pointe-Noire', version_enregistrement: 4 },
    'remplaces',
  ],
  ['lower version in the package: ignored', base, { ...base, ville: 'Dolisie', version_enregistrement: 1 }, 'ignore'],
  ['same version, other content: conflict', base, { ...base, ville: 'Dolisie' }, 'conflits'],
  [
    'same content, other modifie_le and op_uuid: ignored',
    base,
    { ...base, op_uuid: 'op-b', modifie_le: '2027-01-01T00:00:00.000Z' },
    'ignore',
  ],
  ['same version, other cree_le only: ignored', base, { ...base, cree_le: '2025-01-01T00:00:00.000Z' }, 'ignore'],
  ['same version, other sample flag only: ignored', base, { ...base, est_exemple: true }, 'ignore'],
  ['same version, other training flag only: ignored', base, { ...base, est_formation: true }, 'ignore'],
  [
    'samples loaded on both devices, only the hidden times differ: ignored',
    { ...base, id: 'c1', est_exemple: true, cree_le: '2026-03-01T08:00:00.000Z', modifie_le: 'x', op_uuid: 'op-c1' },
    { ...base, id: 'c1', est_exemple: true, cree_le: '2026-03-02T09:30:00.000Z', modifie_le: 'y', op_uuid: 'op-c1' },
    'ignore',
  ],
  ['same version, a field only on one side: conflict', base, { ...base, telephone: '06 000' }, 'conflits'],
  ['same version, null here and absent there: ignored', { ...base, telephone: null }, base, 'ignore'],
  [
    'both without version, other content: conflict',
    { ...base, version_enregistrement: undefined },
    { ...base, version_enregistrement: undefined, ville: 'Dolisie' },
    'conflits',
  ],
  [
    'package without version, local with one: ignored',
    base,
    { ...base, version_enregistrement: undefined, ville: 'Dolisie' },
    'ignore',
  ],
  [
    'package with a version, local without: ignored',
    { ...base, version_enregistrement: undefined },
    { ...base, ville: 'Dolisie' },
    'ignore',
  ],
  [
    'a local record lacking modifie_le equals one that has it',
    { ...base, modifie_le: undefined } as Fiche,
    base,
    'ignore',
  ],
];

describe('fusionnerEnregistrements', () => {
  it.each(cas)('%s', (_nom, local, distant, attendu) => {
    const r = fusionnerEnregistrements(local ? [local] : [], [distant], T);
    const ou = Object.entries(r)
      .filter(([, l]) => l.length > 0)
      .map(([k]) => k);
    expect(ou).toEqual(attendu === 'ignore' ? [] : [attendu]);
    if (attendu === 'conflits') expect(r.conflits[0]).toEqual({ table: T, id: 'c1', local, distant, source: 'paquet' });
    else if (attendu !== 'ignore') expect(r[attendu][0]).toBe(distant);
  });

  it('the same values in another field order are no conflict', () => {
    const { id, ...reste } = base;
    const autreOrdre = { ...reste, id } as Fiche;
    expect(fusionnerEnregistrements([base], [autreOrdre], T).conflits).toHaveLength(0);
    expect(fusionnerEnregistrements([base], [{ ...autreOrdre, ville: 'Ouesso' }], T).conflits).toHaveLength(1);
  });

  it('importing what this device just exported gives nothing to do', () => {
    const locaux = [base, { ...base, id: 'c2' }, { ...base, id: 'c3', version_enregistrement: 9 }];
    expect(
      fusionnerEnregistrements(
        locaux,
        locaux.map((f) => ({ ...f })),
        T,
      ),
    ).toEqual({
      ajoutes: [],
      remplaces: [],
      conflits: [],
    });
  });

  it('keeps package order and matches package records against the local table only', () => {
    const r = fusionnerEnregistrements(
      [base],
      [
        { ...base, id: 'n2' },
        { ...base, id: 'n1' },
        { ...base, id: 'n2', ville: 'X' },
      ],
      T,
    );
    expect(r.ajoutes.map((f) => [f.id, f.ville])).toEqual([
      ['n2', 'Brazzaville'],
      ['n1', 'Brazzaville'],
      ['n2', 'X'],
    ]);
  });
});
