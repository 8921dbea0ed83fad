// Rules of the settings screen that do not need the screen: the country's header
// mention, the sections, and the orientation rows.
import type { Pays, Structure } from '../../donnees/identite';
import type { TypeDocument } from '../../documents/orientation';

export type Rubrique = 'identite' | 'visuels' | 'orientation' | 'affichage';

export const RUBRIQUES: readonly { id: Rubrique; libelle: string }[] = [
  { id: 'identite', libelle: 'Identité' },
  { id: 'visuels', libelle: 'Visuels A4' },
  { id: 'orientation', libelle: 'Orientation' },
  { id: 'affichage', libelle: 'Affichage' },
];

export const MSG_IDENTITE_ENREGISTREE = 'Identité et préférences documentaires enregistrées.';

/** The header mention a country choice writes, over whatever was typed before. */
export function mentionPays(pays: Pays): string {
  return `${pays.nom}\nDevise : ${pays.deviseAffichee} (${pays.devise})`;
}

export function avecPays(identite: Structure, pays: Pays): Structure {
  return { ...identite, paysCode: pays.code, devise: pays.deviseAffichee, mentionsDroite: mentionPays(pays) };
}

export interface LigneOrientation {
  type: TypeDocument;
  libelle: string;
  message: (orientation: string) => string;
}

export const LIGNES_ORIENTATION: readonly LigneOrientation[] = [
  {
    type: 'fiche',
    libelle: 'Fiches individuelles',
    message: (o) => `Orientation des fiches individuelles enregistrée : ${o}.`,
  },
  {
    type: 'liste',
    libelle: 'États récapitulatifs & tableaux',
    message: (o) => `Orientation des états récapitulatifs enregistrée : ${o}.`,
  },
  {
    type: 'vierge',
    libelle: 'Fiches vierges terrain (PDF)',
    message: (o) => `Orientation des fiches vierges enregistrée : ${o}.`,
  },
];

export type CleVisuel = 'logoDataUrl' | 'signatureDataUrl' | 'cachetDataUrl';
export type DrapeauVisuel = 'afficherLogo' | 'apposerSignature' | 'apposerCachet';

export const VISUELS: readonly { image: CleVisuel; drapeau: DrapeauVisuel; bouton: string; case: string }[] = [
  { image: 'logoDataUrl', drapeau: 'afficherLogo', bouton: 'Importer mon logo', case: 'Afficher mon logo sur les PDF' },
  {
    image: 'signatureDataUrl',
    drapeau: 'apposerSignature',
    bouton: 'Importer ma signature',
    case: 'Apposer ma signature',
  },
  { image: 'cachetDataUrl', drapeau: 'apposerCachet', bouton: 'Importer mon cachet', case: 'Apposer mon cachet' },
];

/** The identity with an imported picture, shown from now on. */
export const avecVisuel = (identite: Structure, cle: CleVisuel, dataUrl: string): Structure => ({
  ...identite,
  [cle]: dataUrl,
  [VISUELS.find((v) => v.image === cle)!.drapeau]: true,
});
