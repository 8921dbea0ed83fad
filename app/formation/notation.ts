// Marking of an evaluation and what it leaves in the learner's progress record: the
// best mark is kept, the certificate reference is fixed by the first attempt and the
// dates by the first pass.
import { dateDuJour } from '../commun/temps';
import { PREFIXE } from './produit';
import type { Question } from './questions';

export const SEUIL = 14;
export const POINTS_PAR_QUESTION = 4;
export const NOMBRE_QUESTIONS = 5;
export const NOTE_MAX = NOMBRE_QUESTIONS * POINTS_PAR_QUESTION;

export const MESSAGE_INCOMPLET = `Répondez à l'ensemble des ${NOMBRE_QUESTIONS} questions avant de valider votre évaluation.`;

/** One record of the `formation` store: one learner on one module. */
export interface ProgresFormation {
  id: string;
  apprenant_id: string;
  module_id: string;
  etat: 'reussi' | 'en_cours';
  note: number;
  date_reussite?: string;
  date_delivrance?: string;
  reference: string;
}

export const idProgres = (apprenant: string, moduleId: string) => `${apprenant}::${moduleId}`;

/** Last four digits of the millisecond clock. */
export const quatreChiffres = (ms: number) => String(Math.trunc(ms)).slice(-4).padStart(4, '0');

export const referenceCertificat = (moduleId: string, ms: number) =>
  `CERT-${PREFIXE}-${moduleId.toUpperCase()}-${quatreChiffres(ms)}`;

export interface Correction {
  /** Every question has an answer. */
  complete: boolean;
  bonnes: number;
  score: number;
}

/** `reponses[i]`: index of the option chosen for question i (absent when none). */
export function corriger(questions: readonly Question[], reponses: readonly (number | undefined)[]): Correction {
  let bonnes = 0;
  let repondues = 0;
  questions.forEach((q, i) => {
    const r = reponses[i];
    if (r === undefined) return;
    repondues++;
    if (r === q.bonne) bonnes++;
  });
  return { complete: repondues === questions.length, bonnes, score: bonnes * POINTS_PAR_QUESTION };
}

export const estReussi = (note: number | undefined) => (note ?? 0) >= SEUIL;

/** The record after an attempt marked `score`, from the stored one (if any). */
export function appliquerResultat(
  precedent: ProgresFormation | undefined,
  apprenant: string,
  moduleId: string,
  score: number,
  maintenant: Date,
): ProgresFormation {
  const note = Math.max(precedent?.note ?? 0, score);
  const aujourdHui = dateDuJour(maintenant);
  const reussi = estReussi(note);
  const progres: ProgresFormation = {
    id: idProgres(apprenant, moduleId),
    apprenant_id: apprenant,
    module_id: moduleId,
    etat: reussi ? 'reussi' : 'en_cours',
    note,
    reference: precedent?.reference || referenceCertificat(moduleId, maintenant.getTime()),
  };
  const dateReussite = precedent?.date_reussite || (reussi ? aujourdHui : undefined);
  const dateDelivrance = precedent?.date_delivrance || (reussi ? aujourdHui : undefined);
  if (dateReussite) progres.date_reussite = dateReussite;
  if (dateDelivrance) progres.date_delivrance = dateDelivrance;
  return progres;
}

/** What the learner reads after an attempt (from this attempt's score, not the best mark). */
export function messageResultat(nomModule: string, correction: Correction): string {
  const { score, bonnes } = correction;
  return score >= SEUIL
    ? `Évaluation réussie pour « ${nomModule} » : ${score}/${NOTE_MAX} (${bonnes}/${NOMBRE_QUESTIONS} bonnes réponses). Certificat et corrigé officiels débloqués !`
    : `Note obtenue : ${score}/${NOTE_MAX} (${bonnes}/${NOMBRE_QUESTIONS}). Le seuil requis est de ${SEUIL}/${NOTE_MAX} — relisez le sujet ou le guide et réessayez.`;
}

export type Avancement = 'a_commencer' | 'reussi' | 'a_reprendre';

export function avancement(p: ProgresFormation | undefined): Avancement {
  if (!p || typeof p.note !== 'number') return 'a_commencer';
  return estReussi(p.note) ? 'reussi' : 'a_reprendre';
}

export const LIBELLES_AVANCEMENT: Readonly<Record<Avancement, string>> = {
  a_commencer: 'À commencer',
  reussi: 'Réussi',
  a_reprendre: 'À reprendre',
};

/** How many of these modules the learner passed. */
export function nombreReussis(
  moduleIds: readonly string[],
  progres: Readonly<Record<string, ProgresFormation | undefined>>,
): number {
  return moduleIds.filter((id) => estReussi(progres[id]?.note)).length;
}
