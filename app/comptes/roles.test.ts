import { describe, expect, it } from 'vitest';
import { capacitesRole, libelleRole } from './roles';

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
