// A4 documents of a module screen (viewer, print at once) and the WhatsApp summary of a
// record. Leaving the screen closes its viewer.
import { useEffect } from 'react';
import type { Fiche, Module } from '../donnees/types';
import { useCoquille } from '../coquille/contexte';
import {
  demandeFiche,
  envoyerWhatsApp,
  fermerDocument,
  imprimerDemande,
  ouvrirApercu,
  type DemandeDocument,
} from './actionsDocuments';
import { resumeWhatsApp } from './formulaire';

export interface DocumentsModule {
  /** Prints at once; the outcome goes to the information bar. */
  imprimer: (d: DemandeDocument) => Promise<void>;
  apercu: (d: DemandeDocument) => void;
  whatsapp: (f: Fiche) => Promise<string>;
  /** The record-sheet document, whose viewer can share the summary too. */
  demandeDeFiche: (f: Fiche) => DemandeDocument;
}

export function useDocumentsModule(
  module: Module,
  devise: string,
  informer: (message: string) => void,
): DocumentsModule {
  const c = useCoquille();

  useEffect(() => () => fermerDocument(), []);

  const whatsapp = async (f: Fiche) => {
    await envoyerWhatsApp(resumeWhatsApp(module, f, c.identite.nomOrganisme, devise));
    informer('WhatsApp ouvert avec le récapitulatif de la fiche.');
    return 'WhatsApp ouvert avec le récapitulatif de la fiche.';
  };

  return {
    imprimer: async (d) => informer(await imprimerDemande(d)),
    apercu: (d) => ouvrirApercu(d, c),
    whatsapp,
    demandeDeFiche: (f) => demandeFiche(module, f, devise, c.identite, () => whatsapp(f)),
  };
}
