// Document actions of the module screens (print at once, preview and PDF, WhatsApp),
// kept in one place so the screens never reach into the document layer directly.
import type { Module, Valeurs } from '../donnees/types';
import type { Structure } from '../ecrans/identite';
import { lirePreferencesAlignement } from '../documents/alignement';
import { documentHtml } from '../documents/html';
import {
  construireDocument, ficheVierge, nomFichierPdf, nomFichierPartage, titreFiche, titreListe, titreSelection,
  type DocumentA4,
} from '../documents/modele';
import { imprimerPage, ouvrirWhatsApp } from '../documents/operations';
import { libelleOrientation, orientationMemorisee, type Orientation, type TypeDocument } from '../documents/orientation';
import { exporterPdf, genererPdf } from '../documents/pdf';

export interface DemandeDocument {
  module: Module;
  type: TypeDocument;
  fiches: readonly Valeurs[];
  titre: string;
  devise: string;
  structure: Structure;
  /** Share action of single-record documents: the WhatsApp summary. */
  partager?: () => Promise<string>;
}

export const demandeListe = (module: Module, fiches: readonly Valeurs[], devise: string, structure: Structure): DemandeDocument =>
  ({ module, type: 'liste', fiches, titre: titreListe(module), devise, structure });
export const demandeSelection = (module: Module, fiches: readonly Valeurs[], devise: string, structure: Structure): DemandeDocument =>
  ({ module, type: 'liste', fiches, titre: titreSelection(module, fiches.length), devise, structure });
export const demandeFiche = (module: Module, fiche: Valeurs, devise: string, structure: Structure,
  partager?: () => Promise<string>): DemandeDocument =>
  ({ module, type: 'fiche', fiches: [fiche], titre: titreFiche(module), devise, structure, partager });
export const demandeVierge = (module: Module, devise: string, structure: Structure): DemandeDocument =>
  ({ module, type: 'vierge', fiches: [], titre: `Fiche de saisie vierge — ${module.nom}`, devise, structure });

/** The A4 model of a request in an orientation (the remembered one of its type by default). */
export function construireDemande(d: DemandeDocument, orientation: Orientation = orientationMemorisee(d.type)): DocumentA4 {
  if (d.type === 'vierge') return ficheVierge(d.module, d.structure, orientation);
  return construireDocument(d.fiches, d.titre, orientation, d.type, d.module, d.devise, d.structure,
    lirePreferencesAlignement(d.module.id));
}

const texteErreur = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** Print at once: the HTML page (with its PDF when it can be rendered) goes to the print operation. */
export async function imprimerDemande(d: DemandeDocument): Promise<string> {
  try {
    const doc = construireDemande(d);
    let pdfBase64: string | undefined;
    try {
      pdfBase64 = await genererPdf(doc);
    } catch {
      pdfBase64 = undefined;
    }
    const r = await imprimerPage({ pdfBase64, html: documentHtml(doc), titre: doc.titre, orientation: doc.orientation });
    const libelle = libelleOrientation(doc.orientation);
    if (r.message) return `${r.message} (${libelle})`;
    return r.ok ? `Impression prête (${libelle}).` : 'Impression impossible.';
  } catch (e) {
    return `Erreur impression : ${texteErreur(e)}`;
  }
}

/**
 * "Aperçu & PDF A4": opens the document dialog when one is registered by the document
 * layer; until then the PDF is saved directly and its message returned.
 */
export type OuvreurApercu = (d: DemandeDocument) => void;
let ouvreur: OuvreurApercu | null = null;

export function definirOuvreurApercu(f: OuvreurApercu | null): void {
  ouvreur = f;
}

export function apercuDisponible(): boolean {
  return ouvreur !== null;
}

export async function ouvrirApercu(d: DemandeDocument): Promise<string | null> {
  if (ouvreur) {
    ouvreur(d);
    return null;
  }
  try {
    const doc = construireDemande(d);
    const r = await exporterPdf(doc, nomFichierPdf(d.module.id, doc.orientation, d.type === 'vierge'));
    return r.message;
  } catch (e) {
    return `PDF impossible : ${texteErreur(e)}`;
  }
}

export const nomPartage = (d: DemandeDocument, orientation: Orientation) =>
  nomFichierPartage(d.module.id, orientation, d.type === 'vierge');

/** WhatsApp link operation with the product's support number as the recipient. */
export async function envoyerWhatsApp(texte: string): Promise<void> {
  await ouvrirWhatsApp(texte);
}
