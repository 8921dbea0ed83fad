// Print, save and open a certificate or the diploma. The PDF is laid out from the
// title's own description by the same writer as every other document, loaded on the
// first PDF only.
import type { EcrivainPdf } from '../documents/rendu';
import { enregistrerFichier, imprimerPage, partagerFichier } from '../documents/operations';
import { MEDIAS_EDITEUR } from './medias';
import { definitionPdfTitre, htmlTitre, intituleTitre, nomFichierTitre, type DonneesTitre } from './titre';

let ecrivain: Promise<EcrivainPdf> | null = null;

function chargerEcrivain(): Promise<EcrivainPdf> {
  ecrivain ??= Promise.all([
    import('pdfmake/build/pdfmake'),
    import('pdfmake/build/vfs_fonts'),
    import('../documents/rendu'),
  ])
    .then(([m, vfs, r]) => r.preparerEcrivain(m, vfs))
    .catch((e) => {
      ecrivain = null;
      throw e;
    });
  return ecrivain;
}

/** The title's PDF as base64 text. */
export async function genererPdfTitre(d: DonneesTitre): Promise<string> {
  const e = await chargerEcrivain();
  return e.createPdf(definitionPdfTitre(d, MEDIAS_EDITEUR)).getBase64();
}

const texteErreur = (e: unknown) => (e instanceof Error ? e.message : String(e));

export async function imprimerTitre(d: DonneesTitre): Promise<string> {
  try {
    // Hosts that print from a file take the PDF; the desktop host and browsers print the page.
    const pdfBase64 = await genererPdfTitre(d);
    const r = await imprimerPage({
      pdfBase64,
      html: htmlTitre(d, MEDIAS_EDITEUR),
      titre: intituleTitre(d),
      orientation: d.orientation,
    });
    return r.message || 'Impression du titre officiel prête.';
  } catch (e) {
    return `Erreur impression : ${texteErreur(e)}`;
  }
}

export async function enregistrerTitre(d: DonneesTitre, ouvrirApres: boolean): Promise<string> {
  try {
    const base64 = await genererPdfTitre(d);
    const r = await enregistrerFichier(nomFichierTitre(d), 'application/pdf', base64, ouvrirApres);
    return r.message || (ouvrirApres ? 'Titre PDF ouvert.' : 'Titre PDF enregistré.');
  } catch (e) {
    return `Erreur export PDF : ${texteErreur(e)}`;
  }
}

export async function partagerTitre(d: DonneesTitre): Promise<string> {
  try {
    const base64 = await genererPdfTitre(d);
    return (await partagerFichier(nomFichierTitre(d), 'application/pdf', base64, intituleTitre(d))).message;
  } catch {
    return 'Partage PDF impossible.';
  }
}
