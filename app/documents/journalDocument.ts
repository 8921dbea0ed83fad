// The audit journal as an A4 document, and the texts of its screen.
import produit from '../../produit.json';
import { dateDuJour } from '../commun/temps';
import type { EntreeJournal, ResultatVerification } from '../donnees/journal';
import type { Structure } from '../donnees/identite';
import { structureDocument, type DocumentA4 } from './modele';
import type { Orientation } from './orientation';

export const NOMBRE_ENTREES_JOURNAL = 80;

/** "2026-12-13T14:01:52.123Z" → "2026-12-13 14:01:52". */
export const horodatageAffiche = (iso: string) =>
  String(iso ?? '')
    .replace('T', ' ')
    .slice(0, 19);

export function messageVerification(r: ResultatVerification): string {
  if (r.intact) return `Chaîne SHA-256 intacte (${r.total} entrées).`;
  if (r.manquantes)
    return (
      `Anomalie détectée à l'index ${r.anomalieIndex} : ${r.manquantes} entrée(s) manquent à la fin du journal ` +
      `(${r.total} présentes, ${r.total + r.manquantes} enregistrées auparavant).`
    );
  return `Anomalie détectée à l'index ${r.anomalieIndex}.`;
}

export function documentJournal(
  entrees: readonly EntreeJournal[],
  identite: Structure,
  messageVerif: string,
  orientation: Orientation = 'landscape',
): DocumentA4 {
  const lignes = entrees.map((e) => [
    horodatageAffiche(e.horodatage),
    e.utilisateur,
    e.action,
    e.cible,
    String(e.hash_courant ?? '').slice(0, 16),
  ]);
  const entetes = ['Horodatage UTC', 'Utilisateur', 'Action', 'Cible', 'Empreinte SHA-256'];
  const gauche = { h: 'left' as const, v: 'middle' as const, pad: 'normal' as const };
  return {
    titre: "Journal d'audit chaîné SHA-256",
    sousTitre: messageVerif || `${entrees.length} opération(s) horodatées et scellées`,
    reference: `AUD-${produit.prefixe}`,
    dateDocument: dateDuJour(),
    structure: structureDocument(identite),
    entetes,
    lignes,
    alignements: entetes.map(() => 'left'),
    alignementsEntetes: entetes.map(() => gauche),
    alignementsCellules: lignes.map(() => entetes.map(() => gauche)),
    densiteTableau: 'normal',
    signable: true,
    orientation,
  };
}

export const nomFichierJournal = (o: Orientation) => `Journal-Audit-SHA256-${produit.prefixe.toLowerCase()}-${o}.pdf`;
