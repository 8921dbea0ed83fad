// Lays PDFs out off the main thread, so a long list never freezes the page. The writer
// and its fonts are part of this worker's own file, fetched on the first PDF only.
import pdfMake from 'pdfmake/build/pdfmake';
import vfs from 'pdfmake/build/vfs_fonts';
import { preparerEcrivain, rendreBase64, type EcrivainPdf } from './rendu';
import type { DocumentA4 } from './modele';

let ecrivain: EcrivainPdf | null = null;

const portee = self as unknown as {
  onmessage: ((e: MessageEvent<{ id: number; document: DocumentA4 }>) => void) | null;
  postMessage: (m: unknown) => void;
};

portee.onmessage = async (e) => {
  const { id, document } = e.data;
  try {
    ecrivain ??= preparerEcrivain(pdfMake, vfs);
    portee.postMessage({ id, base64: await rendreBase64(ecrivain, document) });
  } catch (err) {
    portee.postMessage({ id, erreur: err instanceof Error ? err.message : String(err) });
  }
};
portee.postMessage({ pret: true });
