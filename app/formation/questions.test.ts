import { describe, expect, it } from 'vitest';
import { MODULES, moduleParId } from '../donnees/catalogue';
import type { Module } from '../donnees/types';
import { questionsEvaluation } from './questions';

const bonnes = (m: Module) => questionsEvaluation(m).map((q) => q.options[q.bonne]);

describe('questions of a module', () => {
  it.each(MODULES.map((m) => [m.id, m] as const))(
    '%s: five questions of three options, each with its right one and explanation',
    (_id, m) => {
      const qs = questionsEvaluation(m);
      expect(qs.map((q) => q.id)).toEqual(['q1', 'q2', 'q3', 'q4', 'q5']);
      for (const q of qs) {
        expect(q.options).toHaveLength(3);
        expect(new Set(q.options).size).toBe(3);
        expect(q.explication).not.toBe('');
      }
      expect(qs[0].enonce).toBe(`Quel objet métier principal gère le module « ${m.nom} » ?`);
    },
  );

  it.each([
    [
      'module1',
      [
        'Ventes et facturation',
        'Numéro de vente',
        'Facture de vente A4',
        "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles",
        "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application",
      ],
    ],
    ['module3', ['Stocks et articles', 'Référence', "État d'inventaire A4"]],
    ['module4', ['Caisse et encaissements', 'Référence', 'Reçu de caisse A4']],
  ])('%s: the right options name its object, first field and document', (id, attendues) => {
    expect(bonnes(moduleParId(id)).slice(0, attendues.length)).toEqual(attendues);
  });

  it.each([
    [
      'a required field is preferred to the first one',
      {
        champs: [
          { cle: 'a', libelle: 'Date', type: 'date' },
          { cle: 'b', libelle: 'Client', type: 'texte', obligatoire: true },
        ],
      },
      ['Client', 'Document Atelier A4'],
    ],
    ['no field and no document', { champs: [] }, ['Référence', 'Document Atelier A4']],
  ])('%s', (_cas, surcharge, [champ, document]) => {
    const m = { ...moduleParId('module1'), nom: 'Atelier', documents: [], ...surcharge } as Module;
    const qs = questionsEvaluation(m);
    expect(qs[1].options[qs[1].bonne]).toBe(champ);
    expect(qs[2].options[qs[2].bonne]).toBe(document);
    expect(qs[2].explication).toBe(
      `Chaque fiche ou liste permet d'éditer, d'imprimer et d'enregistrer en PDF A4 « ${document} ».`,
    );
  });
});
