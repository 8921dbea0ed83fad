import { beforeEach, describe, expect, it } from 'vitest';
import { MODULES } from '../donnees/catalogue';
import { enregistrerFiche } from '../donnees/fiches';
import { baseNeuve } from '../donnees/test-outils';
import {
  compterEntrainements,
  enregistrerNomApprenant,
  enregistrerTentative,
  lireNomApprenant,
  lireProgression,
} from './progression';

beforeEach(baseNeuve);

const jour = (j: number, ms: number) => new Date(2026, 11, j, 10, 0, 0, ms);

describe('stored progress', () => {
  it('fixes the reference at a first failed attempt and keeps it through a pass and a later failure', async () => {
    const premiere = await enregistrerTentative('Awa Mabiala', 'module2', 8, jour(1, 4321));
    expect(premiere.reference).toBe('CERT-ORV-MODULE2-4321');
    await enregistrerTentative('Awa Mabiala', 'module2', 16, jour(3, 1111));
    await enregistrerTentative('Awa Mabiala', 'module2', 4, jour(4, 2222));
    expect((await lireProgression('Awa Mabiala')).module2).toEqual({
      id: 'Awa Mabiala::module2',
      apprenant_id: 'Awa Mabiala',
      module_id: 'module2',
      etat: 'reussi',
      note: 16,
      date_reussite: '03/12/2026',
      date_delivrance: '03/12/2026',
      reference: 'CERT-ORV-MODULE2-4321',
    });
  });

  it("keeps each learner's results apart", async () => {
    await enregistrerTentative('Awa Mabiala', 'module1', 20, jour(1, 1));
    await enregistrerTentative('Jean Okemba', 'module3', 12, jour(1, 2));
    expect(Object.keys(await lireProgression('Awa Mabiala'))).toEqual(['module1']);
    expect(Object.keys(await lireProgression('Jean Okemba'))).toEqual(['module3']);
    expect(await lireProgression('Nouvel apprenant')).toEqual({});
  });

  it('counts every training record of a module, whoever wrote it, and no real record', async () => {
    const ventes = MODULES[0].table;
    await enregistrerFiche(ventes, { numero: 'VTE-1' }, 'proprietaire', true);
    await enregistrerFiche(ventes, { numero: 'VTE-2' }, 'caisse1', true);
    await enregistrerFiche(ventes, { numero: 'VTE-3' }, 'proprietaire', false);
    await enregistrerFiche(MODULES[4].table, { reference_dep: 'DEP-1' }, 'caisse1', true);
    expect(await compterEntrainements(MODULES)).toEqual({ module1: 2, module2: 0, module3: 0, module4: 0, module5: 1 });
  });

  it("keeps the learner's chosen name per account and carries the results over to it", async () => {
    expect(await lireNomApprenant('compte-1')).toBeNull();
    await enregistrerTentative('proprietaire', 'module1', 16, jour(1, 1111));
    await enregistrerTentative('proprietaire', 'module2', 8, jour(1, 2222));
    await enregistrerTentative('Jean Malonga', 'module2', 20, jour(2, 3333));
    expect(await enregistrerNomApprenant('compte-1', '  Jean   Malonga ', 'proprietaire')).toBe('Jean Malonga');
    expect(await lireNomApprenant('compte-1')).toBe('Jean Malonga');
    expect(await lireNomApprenant('compte-2')).toBeNull();
    expect(await lireProgression('proprietaire')).toEqual({});
    const apres = await lireProgression('Jean Malonga');
    expect(apres.module1).toMatchObject({ id: 'Jean Malonga::module1', note: 16, reference: 'CERT-ORV-MODULE1-1111' });
    // A result already held under the chosen name is kept as it was.
    expect(apres.module2).toMatchObject({ note: 20, reference: 'CERT-ORV-MODULE2-3333' });
    expect((await enregistrerNomApprenant('compte-1', 'x'.repeat(200), 'Jean Malonga')).length).toBe(80);
  });
});
