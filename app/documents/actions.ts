// What the document buttons do, and the sentence each one leaves in the status line.
import { documentHtml } from './html';
import type { DocumentA4 } from './modele';
import { libelleOrientation, nomCourtOrientation } from './orientation';
import { imprimerPage, partagerFichier } from './operations';
import { exporterPdf, genererPdfAvecAvis } from './pdf';

const texteErreur = (e: unknown) => (e instanceof Error ? e.message : String(e));

export interface MessagesRepli {
  /** Said when the print operation gave no message of its own. */
  impression?: string;
  /** Said when a save gave no message of its own. */
  enregistrement?: string;
  /** Said when a save-and-open gave no message of its own. */
  ouverture?: string;
}

/** Prints the document's HTML page (hidden frame, then the platform's print dialog). */
export async function actionImprimer(doc: DocumentA4, repli: MessagesRepli = {}): Promise<string> {
  const label = libelleOrientation(doc.orientation);
  try {
    // The PDF serves hosts that print from a file; the desktop host and browsers print the page.
    const r = await imprimerPage({ html: documentHtml(doc), titre: doc.titre, orientation: doc.orientation });
    if (r.message) return `${r.message} (${label})`;
    if (r.ok) return repli.impression ?? `Impression prête (${label}).`;
    return 'Impression impossible.';
  } catch (e) {
    return `Erreur impression : ${texteErreur(e)}`;
  }
}

/** Renders and saves the PDF; `ouvrirApres` opens it in the system's viewer. */
export async function actionExporterPdf(
  doc: DocumentA4,
  nomFichier: string,
  ouvrirApres = false,
  repli: MessagesRepli = {},
): Promise<string> {
  const label = libelleOrientation(doc.orientation);
  try {
    const r = await exporterPdf(doc, nomFichier, ouvrirApres);
    if (r.message) return `${r.message} (${label})`;
    if (r.ok) return (ouvrirApres ? repli.ouverture : repli.enregistrement) ?? `Export PDF terminé (${label}).`;
    return "Échec de l'export PDF.";
  } catch (e) {
    return `Erreur export PDF : ${texteErreur(e)}`;
  }
}

/** Renders the PDF and hands it to the share operation; falls back to saving when nothing was rendered. */
export async function actionPartagerPdf(
  doc: DocumentA4,
  nomPartage: string | undefined,
  nomEnregistrement: string,
): Promise<string> {
  try {
    const { base64, avis } = await genererPdfAvecAvis(doc);
    if (!base64) return actionExporterPdf(doc, nomEnregistrement, false);
    const nom = nomPartage || `document-vestra-${doc.orientation}.pdf`;
    const r = await partagerFichier(nom, 'application/pdf', base64, doc.titre);
    return avis ? `${r.message} ${avis}` : r.message;
  } catch {
    return 'Partage PDF impossible.';
  }
}

export const messagePreparationImpression = (doc: DocumentA4) =>
  `Préparation de l'impression A4 ${nomCourtOrientation(doc.orientation)}…`;
export const messagePreparationPdf = (doc: DocumentA4) =>
  `Enregistrement du PDF A4 ${nomCourtOrientation(doc.orientation)}…`;
