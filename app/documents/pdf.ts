// PDF of an A4 document. Laid out in a worker so that long lists never freeze the page;
// the writer and its fonts are fetched on the first PDF only, then kept.
import { imageSure } from './html';
import type { DocumentA4 } from './modele';
import { imagePdf } from './pdfDefinition';
import type { EcrivainPdf } from './rendu';
import { enregistrerFichier, type ResultatFichier } from './operations';

interface Reponse {
  id?: number;
  base64?: string;
  erreur?: string;
  pret?: boolean;
}

let travailleur: Worker | null = null;
let travailleurEnPanne = false;
let suivant = 1;
const enAttente = new Map<number, { ok: (b: string) => void; ko: (e: Error) => void; document: DocumentA4 }>();

class TravailleurIndisponible extends Error {}

function demarrerTravailleur(): Worker | null {
  if (travailleur) return travailleur;
  if (travailleurEnPanne || typeof Worker === 'undefined') return null;
  try {
    const t = new Worker(new URL('./pdf.worker.ts', import.meta.url), { type: 'module', name: 'vestra-pdf' });
    t.onmessage = (e: MessageEvent<Reponse>) => {
      const r = e.data;
      if (r.id === undefined) return;
      const attente = enAttente.get(r.id);
      if (!attente) return;
      enAttente.delete(r.id);
      if (typeof r.base64 === 'string') attente.ok(r.base64);
      else attente.ko(new Error(r.erreur || 'Rendu PDF impossible.'));
    };
    // A worker that cannot even load (blocked script, old engine): render here instead.
    t.onerror = (e) => {
      e.preventDefault?.();
      travailleurEnPanne = true;
      travailleur = null;
      t.terminate();
      const attentes = [...enAttente.values()];
      enAttente.clear();
      for (const a of attentes) a.ko(new TravailleurIndisponible(e.message || 'worker'));
    };
    travailleur = t;
    return t;
  } catch {
    travailleurEnPanne = true;
    return null;
  }
}

function rendreDansTravailleur(t: Worker, document: DocumentA4): Promise<string> {
  return new Promise((ok, ko) => {
    const id = suivant++;
    enAttente.set(id, { ok, ko, document });
    try {
      t.postMessage({ id, document });
    } catch {
      // Something in the model that cannot be cloned (a function slipped in): send its data only.
      try {
        t.postMessage({ id, document: JSON.parse(JSON.stringify(document)) as DocumentA4 });
      } catch (e) {
        enAttente.delete(id);
        ko(e instanceof Error ? e : new Error(String(e)));
      }
    }
  });
}

let ecrivainLocal: Promise<EcrivainPdf> | null = null;

/** Loads the writer on this thread (own chunk, first use only). */
function ecrivainFilPrincipal(): Promise<EcrivainPdf> {
  ecrivainLocal ??= Promise.all([import('pdfmake/build/pdfmake'), import('pdfmake/build/vfs_fonts'), import('./rendu')])
    .then(([m, vfs, r]) => r.preparerEcrivain(m, vfs))
    .catch((e) => {
      ecrivainLocal = null;
      throw e;
    });
  return ecrivainLocal;
}

async function rendreIci(document: DocumentA4): Promise<string> {
  const [ecrivain, { rendreBase64 }] = await Promise.all([ecrivainFilPrincipal(), import('./rendu')]);
  return rendreBase64(ecrivain, document);
}

/** The PDF of the document as base64 text. */
// Larger pictures gain nothing on a 60 mm logo and only swell the file.
const COTE_MAX_IMAGE = 1200;

/** Redraws a picture the PDF writer cannot decode (WebP, GIF, SVG…) as a PNG; null when it cannot. */
async function enPng(url: string): Promise<string | null> {
  if (typeof Image === 'undefined' || typeof document === 'undefined') return null;
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    const l = image.naturalWidth;
    const h = image.naturalHeight;
    if (!l || !h) return null;
    const echelle = Math.min(1, COTE_MAX_IMAGE / Math.max(l, h));
    const toile = document.createElement('canvas');
    toile.width = Math.max(1, Math.round(l * echelle));
    toile.height = Math.max(1, Math.round(h * echelle));
    const ctx = toile.getContext('2d');
    if (!ctx) return null;
    ctx.drawImage(image, 0, 0, toile.width, toile.height);
    return imagePdf(toile.toDataURL('image/png'));
  } catch {
    return null;
  }
}

const IMAGES = ['logoDataUrl', 'signatureDataUrl', 'cachetDataUrl'] as const;

/**
 * The identity's pictures as the PDF writer can draw them: a logo the preview shows
 * must not silently vanish from the PDF because of its format.
 */
export async function imagesPourPdf(doc: DocumentA4): Promise<DocumentA4> {
  let structure = doc.structure;
  for (const cle of IMAGES) {
    const url = imageSure(structure[cle]);
    if (!url || imagePdf(url)) continue;
    const png = await enPng(url);
    if (png) structure = { ...structure, [cle]: png };
  }
  return structure === doc.structure ? doc : { ...doc, structure };
}

/** The document with its identity's pictures left out. */
function sansImages(doc: DocumentA4): DocumentA4 {
  const structure = { ...doc.structure };
  for (const cle of IMAGES) structure[cle] = '';
  return { ...doc, structure };
}

/**
 * A stored picture the writer cannot draw (a damaged file) never costs the document:
 * it is written again without the pictures.
 */
export async function genererPdf(source: DocumentA4): Promise<string> {
  return (await genererPdfAvecAvis(source)).base64;
}

export const AVIS_IMAGE_ILLISIBLE =
  'Un visuel enregistré (logo, signature ou cachet) est illisible : le document a été produit sans lui. Importez-le de nouveau dans Paramètres.';

/** The PDF, and a notice when a stored picture had to be left out. */
export async function genererPdfAvecAvis(source: DocumentA4): Promise<{ base64: string; avis: string | null }> {
  const document = await imagesPourPdf(source);
  const omise = IMAGES.some((cle) => imageSure(document.structure[cle]) && !imagePdf(document.structure[cle]));
  try {
    return { base64: await rendre(document), avis: omise ? AVIS_IMAGE_ILLISIBLE : null };
  } catch (e) {
    if (!IMAGES.some((cle) => document.structure[cle])) throw e;
    return { base64: await rendre(sansImages(document)), avis: AVIS_IMAGE_ILLISIBLE };
  }
}

async function rendre(document: DocumentA4): Promise<string> {
  const t = demarrerTravailleur();
  if (t) {
    try {
      return await rendreDansTravailleur(t, document);
    } catch (e) {
      if (!(e instanceof TravailleurIndisponible)) throw e;
    }
  }
  return rendreIci(document);
}

/** Name with the ".pdf" ending. */
export const avecExtensionPdf = (nom: string) => (/\.pdf$/i.test(nom) ? nom : `${nom}.pdf`);

/** Renders and saves the PDF (Documents folder through the host, else a download). */
export async function exporterPdf(
  document: DocumentA4,
  nomFichier: string,
  ouvrirApres = false,
): Promise<ResultatFichier> {
  const { base64, avis } = await genererPdfAvecAvis(document);
  const r = await enregistrerFichier(avecExtensionPdf(nomFichier), 'application/pdf', base64, ouvrirApres);
  return avis ? { ...r, message: r.message ? `${r.message} ${avis}` : avis } : r;
}
