import { beforeEach, describe, expect, it } from 'vitest';
import { ecrireObjet } from './base';
import { lireJournal } from './journal';
import { baseNeuve } from './test-outils';
import { PAYS, enregistrerIdentite, identiteCourante, libellePays, lireIdentite, paysParCode } from './identite';

beforeEach(baseNeuve);

describe('business identity', () => {
  it('reads the defaults when nothing is stored', async () => {
    const s = await lireIdentite();
    expect([s.nomOrganisme, s.devise, s.paysCode, s.signataireFonction]).toEqual([
      'Mon Entreprise',
      'FCFA',
      'CG',
      'Le Responsable',
    ]);
    expect(s.mentionsDroite).toBe('République du Congo\nDevise : FCFA (XAF)');
  });

  it('merges a stored identity over the defaults', async () => {
    await ecrireObjet('parametres', {
      cle: 'structure',
      valeur: { nomOrganisme: 'Boutique Élan', devise: 'CDF', signataireNom: 'A. Kabila' },
    });
    const s = await lireIdentite();
    expect([s.nomOrganisme, s.devise, s.signataireNom, s.signataireFonction, s.villeSignature]).toEqual([
      'Boutique Élan',
      'CDF',
      'A. Kabila',
      'Le Responsable',
      'Brazzaville',
    ]);
    expect(identiteCourante().nomOrganisme).toBe('Boutique Élan');
  });

  it('ignores a stored value that is not an object', async () => {
    await ecrireObjet('parametres', { cle: 'structure', valeur: ['abîmé'] });
    expect((await lireIdentite()).nomOrganisme).toBe('Mon Entreprise');
  });

  it('saves the whole identity with a MAJ_PARAMETRES entry', async () => {
    const s = { ...(await lireIdentite()), nomOrganisme: 'Dépôt Ngoma' };
    await enregistrerIdentite(s, 'awa');
    expect((await lireIdentite()).nomOrganisme).toBe('Dépôt Ngoma');
    const [e] = await lireJournal();
    expect([e.utilisateur, e.action, e.cible, e.details]).toEqual([
      'awa',
      'MAJ_PARAMETRES',
      'structure',
      'Dépôt Ngoma',
    ]);
  });
});

describe('countries', () => {
  it.each([
    ['CD', 'République démocratique du Congo', 'CDF'],
    ['SN', 'Sénégal', 'FCFA'],
    ['XX', 'République du Congo', 'FCFA'],
    [undefined, 'République du Congo', 'FCFA'],
  ])('code %s', (code, nom, devise) => {
    expect(paysParCode(code)).toMatchObject({ nom, deviseAffichee: devise });
  });
  it('lists thirteen countries with their display text', () => {
    expect(PAYS).toHaveLength(13);
    expect(libellePays(paysParCode('CM'))).toBe('Cameroun (+237 — FCFA)');
  });
});
