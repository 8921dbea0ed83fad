// The five questions of a module's evaluation, written from its descriptor so that
// every module is examined on its own object, fields and document.
import type { Module } from '../donnees/types';

export interface Question {
  id: string;
  enonce: string;
  /** Always three, in the order shown. */
  options: readonly [string, string, string];
  /** Index of the right option. */
  bonne: number;
  explication: string;
}

/** Label of the first required field, else of the first field. */
export function champRepere(module: Module): string {
  const champ = module.champs.find((c) => c.obligatoire) ?? module.champs[0];
  return champ?.libelle || 'Référence';
}

/** Name of the module's first document. */
export function documentRepere(module: Module): string {
  return module.documents[0]?.nom || `Document ${module.nom} A4`;
}

export function questionsEvaluation(module: Module): Question[] {
  const { nom, objetCentral } = module;
  const champ = champRepere(module);
  const document = documentRepere(module);
  return [
    {
      id: 'q1',
      enonce: `Quel objet métier principal gère le module « ${nom} » ?`,
      options: [objetCentral, 'Un compte cloud distant', "Un réglage d'imprimante système"],
      bonne: 0,
      explication: `Le module « ${nom} » est dédié à la gestion complète de « ${objetCentral} » sur votre appareil.`,
    },
    {
      id: 'q2',
      enonce: `Lequel de ces champs appartient au formulaire du module « ${nom} » ?`,
      options: ['Clé API distante', champ, 'Mot de passe serveur'],
      bonne: 1,
      explication: `Le champ « ${champ} » fait partie des informations métier saisies dans ce module.`,
    },
    {
      id: 'q3',
      enonce: "Quel document officiel ce module permet-il d'éditer ?",
      options: ['Aucun document', document, 'Une page web externe'],
      bonne: 1,
      explication: `Chaque fiche ou liste permet d'éditer, d'imprimer et d'enregistrer en PDF A4 « ${document} ».`,
    },
    {
      id: 'q4',
      enonce: 'Où sont enregistrées vos données saisies en mode formation ?',
      options: [
        "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles",
        "Elles remplacent définitivement les données réelles de l'entreprise",
        'Sur un serveur externe sur Internet',
      ],
      bonne: 0,
      explication:
        "Le mode formation isole strictement vos essais afin de ne jamais mélanger l'entraînement et vos vraies opérations.",
    },
    {
      id: 'q5',
      enonce: "Comment utiliser l'application sur le terrain en cas de coupure de courant ou de saisie papier ?",
      options: [
        'Attendre une connexion Internet obligatoire',
        "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application",
        'Supprimer la base locale avant chaque saisie',
      ],
      bonne: 1,
      explication:
        'La Fiche vierge papier permet de noter les opérations sur le terrain puis de les reporter proprement sans doublon.',
    },
  ];
}
