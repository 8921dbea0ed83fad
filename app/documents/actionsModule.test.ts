// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { moduleParId } from '../donnees/catalogue';
import { STRUCTURE_DEFAUT } from '../donnees/identite';
import { documentModule } from './actionsModule';

const clients = moduleParId('module2');
const affichees = [
  { id: 'c1', code_client: 'CLI-1', nom_complet: 'Okemba' },
  { id: 'c2', code_client: 'CLI-2', nom_complet: 'Mabiala' },
];

describe('selection document', () => {
  it('counts every selected record in its title, even those a search hides, and lists the shown ones', () => {
    const d = documentModule(
      {
        module: clients,
        genre: 'selection',
        fiches: affichees,
        nombreSelectionnes: 5,
        devise: 'XAF',
        structure: STRUCTURE_DEFAUT,
      },
      'portrait',
    );
    expect(d.titre).toBe('Clients et répertoire — Sélection (5)');
    expect(d.lignes).toHaveLength(2);
  });
  it('counts the rows when no selection size is given', () => {
    const d = documentModule(
      { module: clients, genre: 'selection', fiches: affichees, devise: 'XAF', structure: STRUCTURE_DEFAUT },
      'portrait',
    );
    expect(d.titre).toBe('Clients et répertoire — Sélection (2)');
  });
});
