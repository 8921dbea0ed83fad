// Exam paper and answer key of a module as A4 documents with sections (no table,
// nothing to sign), headed with the business identity like any other document.
import { dateDuJour } from '../commun/temps';
import type { Structure } from '../donnees/identite';
import type { Module } from '../donnees/types';
import {
  structureDocument,
  type DocumentA4,
  type Orientation,
  type SectionDocument,
  sansTableau,
} from '../documents/modele';
import { NOMBRE_QUESTIONS, NOTE_MAX, POINTS_PAR_QUESTION, SEUIL } from './notation';
import { APPLICATION, PREFIXE } from './produit';
import { questionsEvaluation, type Question } from './questions';

export type GenreEpreuve = 'sujet' | 'corrige';

/** Mark printed on the key when the learner has none yet: the pass mark. */
const NOTE_PAR_DEFAUT = SEUIL;

const titreQuestion = (q: Question, i: number) => `Question ${i + 1}/${NOMBRE_QUESTIONS} — ${q.enonce}`;

function sectionsSujet(module: Module, apprenant: string, questions: readonly Question[]): SectionDocument[] {
  return [
    {
      titre: `Consignes de l'évaluation (/${NOTE_MAX})`,
      encadre: 'simple',
      paragraphes: [
        `Apprenant : ${apprenant} · Module : ${module.nom} (${module.objetCentral}).`,
        `Cochez une seule réponse par question (${NOMBRE_QUESTIONS} questions × ${POINTS_PAR_QUESTION} points = ${NOTE_MAX} points, seuil de réussite : ${SEUIL}/${NOTE_MAX}).`,
      ],
    },
    ...questions.map((q, i) => ({
      titre: titreQuestion(q, i),
      paragraphes: [],
      points: q.options.map((o) => `[ ] ${o}`),
    })),
  ];
}

function sectionsCorrige(
  module: Module,
  apprenant: string,
  note: number,
  questions: readonly Question[],
): SectionDocument[] {
  return [
    {
      titre: `Rappel pédagogique & barème (/${NOTE_MAX})`,
      encadre: 'simple',
      paragraphes: [
        `Apprenant : ${apprenant} · Module évalué : ${module.nom} (${module.objetCentral}).`,
        `Note validée : ${note}/${NOTE_MAX} (seuil officiel : ${SEUIL}/${NOTE_MAX} — ${POINTS_PAR_QUESTION} points par bonne réponse).`,
      ],
    },
    ...questions.map((q, i): SectionDocument => ({
      titre: titreQuestion(q, i),
      encadre: 'juridique',
      points: q.options.map((o, j) => `${j === q.bonne ? '[X]' : '[ ]'} ${o}`),
      paragraphes: [`Bonne réponse : ${q.options[q.bonne]}`, `Explication : ${q.explication}`],
    })),
  ];
}

export interface EntreeEpreuve {
  genre: GenreEpreuve;
  module: Module;
  apprenant: string;
  /** Best mark of the learner (answer key only). */
  note?: number;
  identite: Structure;
  orientation: Orientation;
  maintenant?: Date;
}

export function documentEpreuve(e: EntreeEpreuve): DocumentA4 {
  const questions = questionsEvaluation(e.module);
  const sujet = e.genre === 'sujet';
  return {
    titre: sujet
      ? `Sujet d'évaluation officielle — ${e.module.nom}`
      : `Corrigé officiel d'évaluation — ${e.module.nom}`,
    sousTitre: `${APPLICATION} · Formation hors ligne certifiante`,
    reference: `${sujet ? 'SUJ' : 'CORR'}-${PREFIXE}-${e.module.id.toUpperCase()}`,
    dateDocument: dateDuJour(e.maintenant),
    structure: structureDocument(e.identite),
    sections: sujet
      ? sectionsSujet(e.module, e.apprenant, questions)
      : sectionsCorrige(e.module, e.apprenant, e.note ?? NOTE_PAR_DEFAUT, questions),
    ...sansTableau(),
    signable: false,
    orientation: e.orientation,
  };
}

export const nomFichierEpreuve = (genre: GenreEpreuve, moduleId: string) =>
  `${genre}-${moduleId}-${PREFIXE.toLowerCase()}.pdf`;
