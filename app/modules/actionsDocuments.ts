// Document actions of the module screens (viewer, print at once, WhatsApp), kept in
// one place so the screens never reach into the document layer directly.
import type { Module, Valeurs } from '../donnees/types';
import type { Structure } from '../donnees/identite';
import { imprimerDocumentModule, ouvrirDocumentModule, type DemandeDocumentModule } from '../documents/actionsModule';
import { ouvrirWhatsApp } from '../documents/operations';
import { fermerApercu } from '../documents/visionneuse';

/** A document as the module screens ask for it; the viewer's shell hooks are added on opening. */
export type DemandeDocument = Omit<DemandeDocumentModule, 'coquille' | 'surFermeture'>;

export const demandeListe = (
  module: Module,
  fiches: readonly Valeurs[],
  devise: string,
  structure: Structure,
): DemandeDocument => ({ module, genre: 'liste', fiches, devise, structure });
export const demandeSelection = (
  module: Module,
  fiches: readonly Valeurs[],
  nombreSelectionnes: number,
  devise: string,
  structure: Structure,
): DemandeDocument => ({ module, genre: 'selection', fiches, nombreSelectionnes, devise, structure });
export const demandeFiche = (
  module: Module,
  fiche: Valeurs,
  devise: string,
  structure: Structure,
  partager?: () => Promise<string>,
): DemandeDocument => ({ module, genre: 'fiche', fiches: [fiche], devise, structure, partager });
export const demandeVierge = (module: Module, devise: string, structure: Structure): DemandeDocument => ({
  module,
  genre: 'vierge',
  fiches: [],
  devise,
  structure,
});

/** Print at once; answers the sentence for the information bar. */
export function imprimerDemande(d: DemandeDocument): Promise<string> {
  return imprimerDocumentModule(d);
}

/** "Aperçu & PDF A4", "PDF / Imprimer la liste"…: the A4 viewer, closed by the shell's back action too. */
export function ouvrirApercu(
  d: DemandeDocument,
  coquille?: DemandeDocumentModule['coquille'],
  surFermeture?: () => void,
): void {
  ouvrirDocumentModule({ ...d, coquille, surFermeture });
}

/** Closes the viewer when the module screen is left. */
export function fermerDocument(): void {
  fermerApercu();
}

/** WhatsApp link operation with the product's support number as the recipient. */
export async function envoyerWhatsApp(texte: string): Promise<void> {
  await ouvrirWhatsApp(texte);
}
