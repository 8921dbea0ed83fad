// The A4 document model: one description from which the HTML print page, the PDF and
// the preview are drawn, built from a module descriptor and its records.
import { dateDuJour } from '../commun/temps';
import type { Champ, Module, Valeurs } from '../donnees/types';
import type { Structure } from '../donnees/identite';
import { estChampMontant, formaterMontant, formaterValeur, lireNombreTexte } from '../donnees/format';
import {
  LIGNE_ENTETE,
  alignementCellule,
  alignementColonne,
  type AlignH,
  type AlignementEffectif,
  type Densite,
  type PreferencesAlignement,
} from './alignement';
import { sommeEnLettres } from './lettres';
import { libellesDocument } from './libellesDocument';
import { libelleOrientation, orientationMemorisee, type Orientation, type TypeDocument } from './orientation';

export type { Orientation, TypeDocument } from './orientation';

export interface PaireFiche {
  libelle: string;
  valeur: string;
  estMontant: boolean;
  pleineLargeur: boolean;
}

export interface SectionDocument {
  titre: string;
  paragraphes: string[];
  points?: string[];
  tableau?: { entetes: string[]; lignes: string[][] };
  encadre?: 'simple' | 'juridique';
}

/** The identity members a document prints. */
export type StructureDocument = Pick<
  Structure,
  | 'nomOrganisme'
  | 'niveaux'
  | 'mentionsDroite'
  | 'villeSignature'
  | 'signataireTitre'
  | 'signataireNom'
  | 'signataireFonction'
  | 'afficherLogo'
  | 'logoDataUrl'
  | 'apposerSignature'
  | 'signatureDataUrl'
  | 'apposerCachet'
  | 'cachetDataUrl'
>;

export interface DocumentA4 {
  titre: string;
  sousTitre?: string;
  reference?: string;
  dateDocument: string;
  structure: StructureDocument;
  pairesFiche?: PaireFiche[];
  mentionSommeEnLettres?: string;
  sections?: SectionDocument[];
  entetes: string[];
  lignes: string[][];
  ligneTotaux?: string[];
  alignements: AlignH[];
  alignementsEntetes: AlignementEffectif[];
  alignementsCellules: AlignementEffectif[][];
  densiteTableau: Densite;
  signable: boolean;
  orientation: Orientation;
}

type MembresTableau =
  'entetes' | 'lignes' | 'alignements' | 'alignementsEntetes' | 'alignementsCellules' | 'densiteTableau';

/** The table members of a document without a table (a record sheet, a guide, an exam paper). */
export const sansTableau = (): Pick<DocumentA4, MembresTableau> => ({
  entetes: [],
  lignes: [],
  alignements: [],
  alignementsEntetes: [],
  alignementsCellules: [],
  densiteTableau: 'normal',
});

export interface ProfilPage {
  largeurPt: number;
  hauteurPt: number;
  largeurUtile: number;
  margePdf: number;
  margeBasPdf: number;
  margeHtmlMm: number;
  colonnesMax: number;
  champsViergeMax: number;
  lignesVierge: number;
  taillePolice: number;
}

const PORTRAIT: ProfilPage = {
  largeurPt: 595.28,
  hauteurPt: 841.89,
  largeurUtile: 539,
  margePdf: 28,
  margeBasPdf: 42,
  margeHtmlMm: 12,
  colonnesMax: 6,
  champsViergeMax: 5,
  lignesVierge: 12,
  taillePolice: 9,
};
const PAYSAGE: ProfilPage = {
  largeurPt: 841.89,
  hauteurPt: 595.28,
  largeurUtile: 786,
  margePdf: 28,
  margeBasPdf: 42,
  margeHtmlMm: 10,
  colonnesMax: 9,
  champsViergeMax: 8,
  lignesVierge: 10,
  taillePolice: 8.5,
};

export const profilPage = (o: Orientation): ProfilPage => (o === 'landscape' ? PAYSAGE : PORTRAIT);

const MOTS_REGLEMENT = [
  'contrat',
  'reçu',
  'recu',
  'quittance',
  'facture',
  'vente',
  'versement',
  'caisse',
  'encaissement',
  'paiement',
  'paie',
  'bulletin',
  'cotisation',
  'loyer',
  'acompte',
  'solde',
  'décharge',
  'decharge',
  'indemnit',
  'contribution',
  'honoraire',
  'devis',
  'commande',
  'règlement',
  'reglement',
];

/** Whether a document about this subject settles money (and so states its amount in words). */
export function estDocumentDeReglement(texte: string): boolean {
  const t = String(texte ?? '').toLowerCase();
  return MOTS_REGLEMENT.some((m) => t.includes(m));
}

const CLES_MONTANT_PRINCIPAL = [
  'montant_total',
  'montant_verse',
  'montant_mvt',
  'cout_total',
  'net_a_payer',
  'montant_attendu',
  'montant',
];

export function structureDocument(s: Structure | StructureDocument): StructureDocument {
  return {
    nomOrganisme: s.nomOrganisme,
    niveaux: [...(s.niveaux ?? [])],
    mentionsDroite: s.mentionsDroite,
    villeSignature: s.villeSignature,
    signataireTitre: s.signataireTitre,
    signataireNom: s.signataireNom,
    signataireFonction: s.signataireFonction,
    afficherLogo: s.afficherLogo,
    logoDataUrl: s.logoDataUrl,
    apposerSignature: s.apposerSignature,
    signatureDataUrl: s.signatureDataUrl,
    apposerCachet: s.apposerCachet,
    cachetDataUrl: s.cachetDataUrl,
  };
}

const montantPositif = (v: unknown): number | null => {
  const n = lireNombreTexte(v);
  return Number.isFinite(n) && n > 0 ? n : null;
};

/** The amount a payment document is made out for, or null. */
export function montantPrincipal(module: Module, fiche: Valeurs): number | null {
  const champsMontant = module.champs.filter((c) => estChampMontant(c.cle, c.type));
  for (const cle of CLES_MONTANT_PRINCIPAL) {
    if (!champsMontant.some((c) => c.cle === cle)) continue;
    const n = montantPositif(fiche[cle]);
    if (n !== null) return n;
  }
  for (const c of champsMontant) {
    const n = montantPositif(fiche[c.cle]);
    if (n !== null) return n;
  }
  return null;
}

/** Columns of a list document: the list columns, widened in landscape, cut to the page. */
export function colonnesDocument(module: Module, orientation: Orientation): string[] {
  const max = profilPage(orientation).colonnesMax;
  const colonnes = [...module.colonnes];
  if (orientation === 'landscape') {
    for (const c of module.champs) {
      if (colonnes.length >= max) break;
      if (c.type !== 'textarea' && !colonnes.includes(c.cle)) colonnes.push(c.cle);
    }
  }
  return colonnes.slice(0, max);
}

const referenceFiche = (fiche: Valeurs, module: Module): string => {
  const premiere = fiche[module.colonnes[0]];
  const texte = premiere === undefined || premiere === null ? '' : String(premiere).trim();
  return texte !== '' ? texte : String(fiche.id ?? '').slice(0, 8);
};

const valeurCellule = (champ: Champ | undefined, valeur: unknown, devise: string): string =>
  champ ? formaterValeur(champ, valeur, devise) : valeur === undefined || valeur === null ? '' : String(valeur);

function construireFiche(
  fiche: Valeurs,
  titre: string,
  orientation: Orientation,
  module: Module,
  devise: string,
  structure: StructureDocument,
): DocumentA4 {
  const libelles = libellesDocument(module.champs, devise);
  const pairesFiche = module.champs.map((c): PaireFiche => {
    const valeur = formaterValeur(c, fiche[c.cle], devise);
    return {
      libelle: libelles[c.cle].court,
      valeur,
      estMontant: estChampMontant(c.cle, c.type),
      pleineLargeur: c.type === 'textarea' || valeur.length > 48,
    };
  });
  let mentionSommeEnLettres: string | undefined;
  if (estDocumentDeReglement(`${module.objetCentral} ${titre} ${module.table}`)) {
    const montant = montantPrincipal(module, fiche);
    if (montant !== null) mentionSommeEnLettres = sommeEnLettres(montant, devise);
  }
  return {
    titre,
    sousTitre: `${module.nom} — Document officiel ${libelleOrientation(orientation)}`,
    reference: referenceFiche(fiche, module),
    dateDocument: dateDuJour(),
    structure,
    pairesFiche,
    mentionSommeEnLettres,
    ...sansTableau(),
    signable: true,
    orientation,
  };
}

function construireListe(
  fiches: readonly Valeurs[],
  titre: string,
  orientation: Orientation,
  module: Module,
  devise: string,
  structure: StructureDocument,
  prefs: PreferencesAlignement | null | undefined,
): DocumentA4 {
  const libelles = libellesDocument(module.champs, devise);
  const colonnes = colonnesDocument(module, orientation);
  const champs = colonnes.map((cle) => module.champs.find((c) => c.cle === cle));
  const entetes = colonnes.map((cle) => libelles[cle]?.complet ?? cle);
  const alignementsEntetes = colonnes.map((cle, i) => alignementCellule(prefs, LIGNE_ENTETE, cle, champs[i]?.type));
  // Cells without an override of their own share their column's alignment object.
  const parColonne = colonnes.map((cle, i) => alignementColonne(prefs, cle, champs[i]?.type));
  const avecCellules = Object.keys(prefs?.cellules ?? {}).length > 0;
  const alignementsCellules = fiches.map((f) =>
    avecCellules
      ? colonnes.map((cle, i) =>
          prefs!.cellules[`${String(f.id ?? '')}::${cle}`]
            ? alignementCellule(prefs, String(f.id ?? ''), cle, champs[i]?.type)
            : parColonne[i],
        )
      : parColonne,
  );
  const lignes = fiches.map((f) => colonnes.map((cle, i) => valeurCellule(champs[i], f[cle], devise)));
  const estMontant = champs.map((c) => !!c && estChampMontant(c.cle, c.type));
  let ligneTotaux: string[] | undefined;
  if (fiches.length > 0 && estMontant.some(Boolean)) {
    ligneTotaux = colonnes.map((cle, i) => {
      if (i === 0) return `TOTAL (${fiches.length})`;
      if (!estMontant[i]) return '';
      const somme = fiches.reduce((s, f) => {
        const n = lireNombreTexte(f[cle]);
        return Number.isFinite(n) ? s + n : s;
      }, 0);
      return formaterMontant(somme, devise);
    });
  }
  return {
    titre,
    reference: fiches.length === 1 ? referenceFiche(fiches[0], module) : undefined,
    dateDocument: dateDuJour(),
    structure,
    entetes,
    lignes,
    ligneTotaux,
    alignements: alignementsEntetes.map((a) => a.h),
    alignementsEntetes,
    alignementsCellules,
    densiteTableau: prefs?.densiteGlobale ?? 'normal',
    signable: true,
    orientation,
  };
}

/** Record sheet for exactly one record with type "fiche", a list otherwise. */
export function construireDocument(
  fiches: readonly Valeurs[],
  titre: string,
  orientation: Orientation,
  typeDocument: TypeDocument,
  module: Module,
  devise: string,
  structure: Structure | StructureDocument,
  preferences?: PreferencesAlignement | null,
): DocumentA4 {
  const s = structureDocument(structure);
  const d = devise || 'FCFA';
  if (typeDocument === 'fiche' && fiches.length === 1)
    return construireFiche(fiches[0], titre, orientation, module, d, s);
  return construireListe(fiches, titre, orientation, module, d, s, preferences);
}

/** Paper form for field work: numbered empty rows to be typed in later. */
export function ficheVierge(
  module: Module,
  structure: Structure | StructureDocument,
  orientation?: Orientation,
): DocumentA4 {
  const o = orientation ?? orientationMemorisee('vierge');
  const profil = profilPage(o);
  const champs = module.champs.filter((c) => c.type !== 'calcule').slice(0, profil.champsViergeMax);
  const lignes = Array.from({ length: profil.lignesVierge }, (_, i) => [
    String(i + 1),
    ...champs.map(() => ''),
    '[ ]',
    '',
  ]);
  return {
    titre: `Fiche de saisie vierge — ${module.nom}`,
    sousTitre: "Registre papier de terrain à reporter sans doublon dans l'application",
    dateDocument: dateDuJour(),
    structure: structureDocument(structure),
    entetes: ['Repère', ...champs.map((c) => c.libelle || c.cle), 'Reporté', 'Réf. app'],
    lignes,
    alignements: [],
    alignementsEntetes: [],
    alignementsCellules: [],
    densiteTableau: 'normal',
    signable: false,
    orientation: o,
  };
}

/** Titles the module screen gives its documents. */
export const titreListe = (module: Module) => `État — ${module.nom}`;
export const titreSelection = (module: Module, n: number) => `${module.nom} — Sélection (${n})`;
export const titreFiche = (module: Module) => module.objetCentral;

/** Name of a PDF saved from a module screen. */
export function nomFichierPdf(
  moduleId: string,
  orientation: Orientation,
  vierge = false,
  maintenant = Date.now(),
): string {
  return `${vierge ? 'fiche-vierge-' : ''}${moduleId}-${orientation}-${maintenant}.pdf`;
}
/** Name used when the PDF is shared. */
export const nomFichierPartage = (moduleId: string, orientation: Orientation, vierge = false) =>
  `${vierge ? 'fiche-vierge-' : ''}${moduleId}-${orientation}.pdf`;
