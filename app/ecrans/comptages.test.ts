import { describe, expect, it } from 'vitest';
import { enregistrerFiche, genererExemples } from '../donnees/fiches';
import { compterModules, compterTables } from './comptages';

describe('comptages par module', () => {
  it('compte les exemples mais jamais les fiches de formation', async () => {
    expect(await compterModules()).toEqual({ module1: 0, module2: 0, module3: 0, module4: 0, module5: 0 });
    await genererExemples('proprietaire');
    await enregistrerFiche('ventes_factures', { numero: 'VTE-1', quantite: 1, prix_unitaire: 500 }, 'proprietaire');
    await enregistrerFiche(
      'ventes_factures',
      { numero: 'VTE-F', quantite: 1, prix_unitaire: 500 },
      'proprietaire',
      true,
    );
    await enregistrerFiche('clients_repertoire', { nom_complet: 'Essai' }, 'proprietaire', true);
    expect(await compterModules()).toEqual({ module1: 4, module2: 3, module3: 3, module4: 3, module5: 3 });
  });

  it('compte de la même façon des tables tenues en mémoire', () => {
    expect(
      compterTables({
        ventes_factures: [{ id: 'a' }, { id: 'b', est_formation: true }, { id: 'c', est_exemple: true }],
      }),
    ).toEqual({ module1: 2, module2: 0, module3: 0, module4: 0, module5: 0 });
  });
});
