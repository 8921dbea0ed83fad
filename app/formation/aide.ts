// Content of the interactive help and of the printable user guide. Texts carry their
// emphasis as segments so the screen can set the bold parts without parsing anything.
import { dateDuJour } from '../commun/temps';
import type { Structure } from '../donnees/identite';
import type { Module } from '../donnees/types';
import {
  structureDocument,
  type DocumentA4,
  type Orientation,
  type SectionDocument,
  sansTableau,
} from '../documents/modele';
import { APPLICATION, PREFIXE, VERSION } from './produit';

/** A piece of text, bold or not. */
export interface Segment {
  texte: string;
  gras?: boolean;
}
export type TexteRiche = readonly Segment[];

const t = (texte: string): Segment => ({ texte });
const g = (texte: string): Segment => ({ texte, gras: true });

export const texteBrut = (r: TexteRiche) => r.map((s) => s.texte).join('');

export interface CarteAide {
  titre: string;
  texte: TexteRiche;
  /** This card offers the updates screen (when the device may open it). */
  versMisesAJour?: boolean;
}

export const CARTES_PRISE_EN_MAIN: readonly CarteAide[] = [
  {
    titre: 'Travail 100 % hors ligne et données locales',
    texte: [
      t(
        "Toutes vos données sont enregistrées directement sur votre appareil. Aucune connexion Internet n'est requise pour saisir, rechercher, filtrer, imprimer ou exporter vos documents PDF et CSV.",
      ),
    ],
  },
  {
    titre: 'Mises à jour ponctuelles et journal des nouveautés',
    texte: [
      t('Dans '),
      g('Mises à jour & Nouveautés'),
      t(', consultez à tout moment sans Internet ce que chaque version apporte en français simple.'),
    ],
    versMisesAJour: true,
  },
  {
    titre: 'Sauvegardes chiffrées et sécurité',
    texte: [
      t('Dans '),
      g('Paramètres'),
      t(
        ', exportez régulièrement une sauvegarde chiffrée protégée par votre phrase secrète. Verrouillez votre session en un clic avec le bouton cadenas dans la barre supérieure.',
      ),
    ],
  },
];

/** The fields a new record asks for first: the required ones, or the first four when none is. */
export function champsASaisir(module: Module): string[] {
  const requis = module.champs.filter((c) => c.obligatoire);
  return (requis.length ? requis : module.champs.slice(0, 4)).map((c) => c.libelle);
}

const premierDocument = (module: Module, repli: string) => module.documents[0]?.nom || repli;

export interface AideModule {
  titre: string;
  resume: TexteRiche;
  etapes: readonly TexteRiche[];
  bouton: string;
}

export function aideModule(module: Module): AideModule {
  return {
    titre: `Module : ${module.nom}`,
    resume: [
      t('Objet géré : '),
      g(module.objetCentral),
      t(` · Document associé : ${premierDocument(module, 'Document A4')}.`),
    ],
    etapes: [
      [
        t('Touchez le bouton carré '),
        g('« + »'),
        t(' en haut à droite de la liste pour ouvrir le formulaire de création.'),
      ],
      [t(`Renseignez les champs obligatoires : ${champsASaisir(module).join(', ')}.`)],
      [
        t("Ouvrez n'importe quelle ligne pour consulter la fiche complète, modifier, partager sur WhatsApp, afficher "),
        g('Aperçu & PDF A4'),
        t(' ou '),
        g('Imprimer'),
        t('.'),
      ],
      [
        t('Utilisez '),
        g('Fiche vierge'),
        t(' en tête de liste pour imprimer un relevé papier à remplir sur le terrain puis reporter sans doublon, ou '),
        g('CSV'),
        t(' pour exporter / importer vos tableaux.'),
      ],
    ],
    bouton: `Ouvrir ${module.nom}`,
  };
}

function sectionsGuide(modules: readonly Module[]): SectionDocument[] {
  return [
    {
      titre: 'Travail 100 % hors ligne et données sur votre appareil',
      encadre: 'simple',
      paragraphes: [
        `Toutes vos données dans ${APPLICATION} sont enregistrées directement sur votre téléphone ou votre ordinateur.`,
        "Aucune connexion Internet n'est demandée pour saisir vos fiches, rechercher, filtrer, calculer, imprimer ou enregistrer vos documents PDF et CSV.",
      ],
    },
    {
      titre: 'Mises à jour ponctuelles et journal des nouveautés',
      encadre: 'simple',
      paragraphes: [
        'Aucune mise à jour ne se lance toute seule en arrière-plan. Ouvrez « Mises à jour & Nouveautés » quand vous le souhaitez pour lire le journal des améliorations en français clair ou vérifier si une nouvelle version certifiée est disponible.',
      ],
    },
    {
      titre: 'Sauvegardes chiffrées et verrouillage par code PIN',
      encadre: 'simple',
      paragraphes: [
        'Dans Paramètres, exportez régulièrement une sauvegarde chiffrée protégée par votre phrase secrète. Verrouillez votre session en un geste avec le bouton cadenas en haut à droite.',
      ],
    },
    ...modules.map((m): SectionDocument => ({
      titre: `Module : ${m.nom} (${m.objetCentral})`,
      paragraphes: [
        `Document officiel associé : ${premierDocument(m, 'Pièce A4')}.`,
        `Champs principaux : ${m.champs
          .slice(0, 6)
          .map((c) => c.libelle)
          .join(', ')}.`,
      ],
      points: [
        'Appuyez sur « + » pour créer un nouvel enregistrement.',
        'Ouvrez une ligne pour consulter la fiche complète, partager sur WhatsApp, afficher « Aperçu & PDF A4 » ou « Imprimer ».',
        'Utilisez « Fiche vierge » en tête de liste pour imprimer un relevé papier de terrain.',
      ],
    })),
  ];
}

/** The user guide, built when asked for; nothing of it is stored. */
export function guideUtilisation(
  modules: readonly Module[],
  identite: Structure,
  orientation: Orientation,
  maintenant: Date = new Date(),
): DocumentA4 {
  return {
    titre: `Guide d'utilisation hors ligne — ${APPLICATION}`,
    sousTitre: `Manuel pratique pas-à-pas · Version ${VERSION}`,
    reference: `AIDE-${PREFIXE}`,
    dateDocument: dateDuJour(maintenant),
    structure: structureDocument(identite),
    sections: sectionsGuide(modules),
    ...sansTableau(),
    signable: false,
    orientation,
  };
}

export const NOM_FICHIER_GUIDE = `Guide-Aide-${PREFIXE.toLowerCase()}.pdf`;
