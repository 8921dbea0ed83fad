import { describe, expect, it } from 'vitest';
import type { EntreeConflit } from '../donnees/conflits';
import {
  badgeConflit,
  ficheResolue,
  ligneModule,
  lignesComparaison,
  messageResolution,
  numeroConflit,
  titreConflits,
} from './conflits';

const entree = (local: Record<string, unknown>, distant: Record<string, unknown>): EntreeConflit => ({
  table: 'clients_repertoire',
  id: '0123456789abcdef-long',
  local: { id: '0123456789abcdef-long', ...local },
  distant: { id: '0123456789abcdef-long', ...distant },
  source: 'paquet',
});

describe('conflict dialog content', () => {
  it.each([
    [1, 'Conflit de synchronisation (1 restant)'],
    [3, 'Conflit de synchronisation (3 restants)'],
  ])('title for %i', (n, titre) => expect(titreConflits(n)).toBe(titre));

  it('names the module, the record and the source', () => {
    const e = entree({}, {});
    expect(ligneModule(e)).toBe('Module : Clients et répertoire · Fiche 0123456789ab');
    expect(ligneModule({ ...e, table: 'inconnue' })).toBe('Module : inconnue · Fiche 0123456789ab');
    expect([badgeConflit(e), badgeConflit({ ...e, source: 'wifi' })]).toEqual([
      'Conflit paquet local (.json)',
      'Conflit Wi-Fi (HTTP 409)',
    ]);
  });

  it('compares every field once, local order first, bookkeeping left out', () => {
    const e = entree(
      { nom_complet: 'Awa', solde: 12500000000, actif: true, note: '', modifie_le: 'a', version_enregistrement: 4 },
      { extra: null, nom_complet: 'Awa D.', solde: 12500000000, actif: false, nouveau: 'x', op_uuid: 'z' },
    );
    expect(lignesComparaison(e).map((l) => [l.libelle, l.local, l.distant, l.differe])).toEqual([
      ['Nom ou raison sociale', 'Awa', 'Awa D.', true],
      ['solde', '12500000000', '12500000000', false],
      ['actif', 'true', 'false', true],
      ['note', '', '—', true],
      ['extra', '—', '—', false],
      ['nouveau', '—', 'x', true],
    ]);
  });

  it('a difference only in bookkeeping fields highlights no row', () => {
    const e = entree({ nom_complet: 'A', cree_le: '1', est_exemple: true }, { nom_complet: 'A', cree_le: '2' });
    expect(lignesComparaison(e).filter((l) => l.differe)).toEqual([]);
  });
});

describe('resolution of a package conflict', () => {
  it.each([
    ['both at 4', 4, 4, 5],
    ['both without version', undefined, undefined, 2],
    ['3 here, 7 there', 3, 7, 8],
  ])('%s gives version %i', (_n, vl, vd, attendu) => {
    const e = entree(
      { nom_complet: 'Ici', version_enregistrement: vl, cree_le: 'c-l', est_exemple: true },
      {
        nom_complet: 'Là',
        version_enregistrement: vd,
        cree_le: 'c-d',
      },
    );
    for (const choix of ['local', 'distant'] as const) {
      const f = ficheResolue(e, choix, 'op-neuf', '2026-12-13T10:00:00.000Z');
      const cote = choix === 'local' ? e.local : e.distant;
      expect(f).toEqual({
        ...cote,
        version_enregistrement: attendu,
        op_uuid: 'op-neuf',
        modifie_le: '2026-12-13T10:00:00.000Z',
      });
    }
  });

  it('says which side was kept', () => {
    const e = entree({}, {});
    expect(messageResolution(e, 'local')).toBe('Conflit résolu sur 0123456789ab (version locale conservée).');
    expect(messageResolution(e, 'distant')).toBe('Conflit résolu sur 0123456789ab (version distante appliquée).');
  });

  it.each([
    ['the local number', { code_client: 'CLI-2026-0042' }, { code_client: 'CLI-2026-0099' }, 'CLI-2026-0042'],
    [
      'the distant number when the local has none',
      { code_client: '' },
      { code_client: 'CLI-2026-0099' },
      'CLI-2026-0099',
    ],
    ['the start of the id without a number', {}, { code_client: { toString: 1 } }, '0123456789ab'],
  ])('names the record by %s', (_n, local, distant, numero) => {
    const e = entree(local, distant);
    expect(numeroConflit(e)).toBe(numero);
    expect(ligneModule(e)).toBe(`Module : Clients et répertoire · Fiche ${numero}`);
    expect(messageResolution(e, 'local')).toBe(`Conflit résolu sur ${numero} (version locale conservée).`);
  });
});
