// Turns the A4 model into PDF bytes with a loaded writer. Shared by the rendering
// worker and the main-thread fallback, so both produce the same file.
import type pdfMakeType from 'pdfmake/build/pdfmake';
import { definitionPdf } from './pdfDefinition';
import type { DocumentA4 } from './modele';

export type EcrivainPdf = typeof pdfMakeType;

const POLICES = {
  Roboto: {
    normal: 'Roboto-Regular.ttf',
    bold: 'Roboto-Medium.ttf',
    italics: 'Roboto-Italic.ttf',
    bolditalics: 'Roboto-MediumItalic.ttf',
  },
};
const FICHIERS_POLICES = ['Roboto-Regular.ttf', 'Roboto-Medium.ttf', 'Roboto-Italic.ttf', 'Roboto-MediumItalic.ttf'];

/** Registers the four embedded Roboto files; a missing style falls back to the regular file. */
export function preparerEcrivain(module: unknown, vfsModule: unknown): EcrivainPdf {
  const m = module as { default?: EcrivainPdf } & EcrivainPdf;
  const ecrivain = (m.default ?? m) as EcrivainPdf;
  const v = vfsModule as { default?: Record<string, string> } & Record<string, string>;
  const brut = (v.default && typeof v.default === 'object' ? v.default : v) as Record<string, string>;
  const vfs: Record<string, string> = {};
  for (const f of FICHIERS_POLICES) {
    const contenu = brut[f] ?? brut['Roboto-Regular.ttf'];
    if (typeof contenu !== 'string') throw new Error(`Police ${f} introuvable.`);
    vfs[f] = contenu;
  }
  ecrivain.addVirtualFileSystem(vfs);
  ecrivain.setFonts(POLICES);
  // Documents only carry data URLs: the writer never fetches anything.
  ecrivain.setUrlAccessPolicy?.(() => false);
  return ecrivain;
}

export function rendreBase64(ecrivain: EcrivainPdf, doc: DocumentA4): Promise<string> {
  return ecrivain.createPdf(definitionPdf(doc)).getBase64();
}
