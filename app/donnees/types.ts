// The record model and module descriptors shared by the store, the screens and the documents.

export type TypeChamp = 'texte' | 'textarea' | 'date' | 'entier' | 'montant' | 'calcule' | 'select' | 'statut';

export type Valeur = string | number | boolean | null | undefined;

/** One stored row of a module table: business fields plus bookkeeping fields. */
export interface Fiche {
  id: string;
  op_uuid?: string;
  version_enregistrement?: number;
  cree_le?: string;
  modifie_le?: string;
  est_exemple?: boolean;
  est_formation?: boolean;
  [cle: string]: unknown;
}

/** Values given to a save or held by a form (any key may be missing). */
export type Valeurs = Record<string, unknown>;

export interface Champ {
  cle: string;
  libelle: string;
  type: TypeChamp;
  auto?: (maintenant?: Date) => Valeur;
  calcule?: (valeurs: Valeurs) => number;
  options?: string[];
  obligatoire?: boolean;
  afficheSi?: (valeurs: Valeurs) => boolean;
  reference?: string;
  court?: boolean;
}

export interface Indicateur {
  libelle: string;
  formule: (fiches: Valeurs[]) => number;
  estMontant?: boolean;
  unite?: string;
}

export interface DefinitionDocument {
  nom: string;
}

export interface Module {
  id: string;
  nom: string;
  nomCourt: string;
  icone: string;
  table: string;
  objetCentral: string;
  champs: Champ[];
  colonnes: string[];
  triDefaut: { colonne: string; sens: 'asc' | 'desc' };
  indicateurs: Indicateur[];
  documents: DefinitionDocument[];
  exemples: Valeurs[];
}
