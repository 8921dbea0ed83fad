// Document actions of the module screens: the list, a selection, one record and the
// blank paper form, in the viewer or printed at once.
import type { Module, Valeurs } from '../donnees/types';
import type { Structure } from '../donnees/identite';
import { actionImprimer } from './actions';
import { lirePreferencesAlignement } from './alignement';
import {
  construireDocument,
  ficheVierge,
  nomFichierPartage,
  nomFichierPdf,
  titreFiche,
  titreListe,
  titreSelection,
  type DocumentA4,
} from './modele';
import { orientationMemorisee, type Orientation, type TypeDocument } from './orientation';
import { ouvrirApercu, type OptionsApercu, type Visionneuse } from './visionneuse';

/** `liste`: the whole (filtered) list; `selection`: the ticked records; `fiche`: one record; `vierge`: the paper form. */
export type GenreDocumentModule = 'liste' | 'selection' | 'fiche' | 'vierge';

export interface DemandeDocumentModule {
  module: Module;
  genre: GenreDocumentModule;
  fiches: readonly Valeurs[];
  devise: string;
  structure: Structure;
  /** Selection documents: the count in the title (the selection may hold rows a search hides). */
  nombreSelectionnes?: number;
  /** A share of the module screen's own (the WhatsApp summary of one record). */
  partager?: OptionsApercu['partager'];
  coquille?: OptionsApercu['coquille'];
  surFermeture?: () => void;
}

export const typeDuGenre = (g: GenreDocumentModule): TypeDocument =>
  g === 'fiche' ? 'fiche' : g === 'vierge' ? 'vierge' : 'liste';

/** The document as the module screen asks for it, in one orientation. */
export function documentModule(
  d: Omit<DemandeDocumentModule, 'partager' | 'coquille'>,
  orientation: Orientation,
): DocumentA4 {
  const { module: m, genre, fiches, devise, structure } = d;
  const nombre = d.nombreSelectionnes ?? fiches.length;
  if (genre === 'vierge') return ficheVierge(m, structure, orientation);
  const titre = genre === 'fiche' ? titreFiche(m) : genre === 'selection' ? titreSelection(m, nombre) : titreListe(m);
  return construireDocument(
    fiches,
    titre,
    orientation,
    typeDuGenre(genre),
    m,
    devise,
    structure,
    lirePreferencesAlignement(m.id),
  );
}

/** Opens the viewer on a module document, in the remembered orientation of its kind. */
export function ouvrirDocumentModule(d: DemandeDocumentModule): Visionneuse {
  const vierge = d.genre === 'vierge';
  // The screen's WhatsApp summary only makes sense for a single record.
  const partager = d.fiches.length === 1 && !vierge ? d.partager : undefined;
  return ouvrirApercu({
    typeDocument: typeDuGenre(d.genre),
    construire: (o) => documentModule(d, o),
    nomFichierPdf: (o) => nomFichierPdf(d.module.id, o, vierge),
    nomFichierPartage: (o) => nomFichierPartage(d.module.id, o, vierge),
    partager,
    coquille: d.coquille,
    surFermeture: d.surFermeture,
  });
}

/** Prints at once, without the viewer; answers the sentence for the information bar. */
export function imprimerDocumentModule(d: Omit<DemandeDocumentModule, 'partager' | 'coquille'>): Promise<string> {
  return actionImprimer(documentModule(d, orientationMemorisee(typeDuGenre(d.genre))));
}
