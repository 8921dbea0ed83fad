// What each version brought, shipped with the application (never downloaded), and the
// category filter of its display.
import { VERSION } from './produit';

export const CATEGORIES = ['Nouveautés', 'Améliorations', 'Corrections'] as const;
export type Categorie = (typeof CATEGORIES)[number];
export type Filtre = 'Tout' | Categorie;
export const FILTRES: readonly Filtre[] = ['Tout', ...CATEGORIES];

export interface Changement {
  categorie: Categorie;
  texte: string;
}

export interface VersionJournal {
  version: string;
  /** JJ/MM/AAAA */
  date: string;
  resume: string;
  changements: readonly Changement[];
}

/** Newest first; the first entry is the running version, whatever number it was written with. */
export const JOURNAL_NOUVEAUTES: readonly VersionJournal[] = [
  {
    version: VERSION,
    date: '02/12/2026',
    resume:
      'Le travail en équipe sur le Wi-Fi de la boutique devient plus simple, et les écrans de téléphone restent lisibles pendant la saisie.',
    changements: [
      {
        categorie: 'Nouveautés',
        texte:
          'Invitez un collaborateur en trois gestes avec son nom et son rôle : scannez le code carré ou tapez les six chiffres puis appuyez sur Accepter, sans aucune adresse technique.',
      },
      {
        categorie: 'Améliorations',
        texte:
          "Sur téléphone, toutes les barres du bas disparaissent dès que le clavier s'ouvre afin que vos champs et vos boutons restent toujours bien visibles.",
      },
    ],
  },
];

export interface VersionAffichee extends VersionJournal {
  actuelle: boolean;
}

/** The versions that still have changes once filtered, each with only those changes. */
export function versionsFiltrees(journal: readonly VersionJournal[], filtre: Filtre): VersionAffichee[] {
  return journal
    .map((v, i) => ({
      ...v,
      version: i === 0 ? VERSION : v.version,
      actuelle: i === 0,
      changements: filtre === 'Tout' ? v.changements : v.changements.filter((c) => c.categorie === filtre),
    }))
    .filter((v) => v.changements.length > 0);
}

export const libellePoints = (n: number) => `${n} ${n > 1 ? 'points' : 'point'}`;

export const enteteVersion = (v: VersionAffichee) =>
  `Version ${v.version} — ${v.date}${v.actuelle ? ' (Version actuelle)' : ''}`;
