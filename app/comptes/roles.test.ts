import { describe, expect, it } from 'vitest';
import regles from '../../regles/droits_versions.json';
import { capacitesRole, libelleRole, normaliserRole } from './roles';

describe('rôles', () => {
  // peutEcrire, peutSupprimer, peutGererEquipe, peutGererParametres, peutVoirAudit
  it.each([
    ['proprietaire', 'Propriétaire', [true, true, true, true, true]],
    ['gestionnaire', 'Gestionnaire', [true, true, false, false, true]],
    ['operateur', 'Opérateur', [true, false, false, false, false]],
    ['lecteur', 'Lecteur', [false, false, false, false, false]],
    ['administrateur', 'Lecteur', [false, false, false, false, false]],
    [undefined, 'Lecteur', [false, false, false, false, false]],
    ['toString', 'Lecteur', [false, false, false, false, false]],
  ])('%s', (role, libelle, attendu) => {
    const c = capacitesRole(role);
    expect([c.peutEcrire, c.peutSupprimer, c.peutGererEquipe, c.peutGererParametres, c.peutVoirAudit]).toEqual(attendu);
    expect(libelleRole(role)).toBe(libelle);
  });

  it("rend une copie que l'appelant peut modifier sans toucher la table", () => {
    const c = capacitesRole('lecteur');
    c.peutEcrire = true;
    expect(capacitesRole('lecteur').peutEcrire).toBe(false);
  });
});

// The same cases drive the team server's tests: a role the page treats as a reader is
// refused by the server too.
describe('rights shared with the team server', () => {
  it.each(regles.roles.map((r) => [String('role' in r ? r.role : '(absent)'), r] as const))('%s', (_nom, r) => {
    const role: unknown = 'role' in r ? r.role : undefined;
    const capacites = capacitesRole(role);
    expect(normaliserRole(role)).toBe(r.effectif);
    expect(libelleRole(role)).toBe(r.libelle);
    expect(capacites).toEqual(r.capacites);
    expect({ creer: capacites.peutEcrire, modifier: capacites.peutEcrire, supprimer: capacites.peutSupprimer }).toEqual(
      r.mutations,
    );
  });
});
