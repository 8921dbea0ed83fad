// Width profiles of form fields and their packing into rows (wide screens) or
// column classes (phones).
import { DEVISE_DEFAUT, estChampMontant, estChampTelephone, formaterMontant } from '../donnees/format';
import { libellesFormulaire, optionLongue, type ChampLibelle, type PresentationChamp } from '../donnees/libelles';
import { DEBUT, FIN, rx } from '../donnees/libellesTables';

export type Profil = 'pleine_largeur' | 'etendu' | 'genereux' | 'modere' | 'compact';
export const POIDS_PROFIL: Record<Profil, number> = {
  pleine_largeur: 100,
  etendu: 40,
  genereux: 30,
  modere: 20,
  compact: 10,
};

export interface AgencementChamp {
  cle: string;
  profil: Profil;
  poidsBase: number;
  pourcentage: number;
  ligneIndex: number;
}

export type ColonneTelephone = 'full' | 'half' | 'third';

const CLES_PLEINES = [
  'observation',
  'commentaire',
  'remarque',
  'note_long',
  'notes_long',
  'notelong',
  'noteslong',
  'description_long',
  'descriptionlong',
  'protocole',
  'programme_detail',
  'programmedetail',
  'consignes',
  'bibliographie',
];
const CLES_COMPACTES = new Set([
  'age',
  'coefficient',
  'coef',
  'credit',
  'credits',
  'credit_ects',
  'credits_ects',
  'credit_valides',
  'credits_valides',
  'seuil',
  'seuil_alerte',
  'seuil_mini',
  'quantite',
  'quantite_stock',
  'qte',
  'effectif',
  'effectif_presents',
  'nouveaux_visiteurs',
  'taille_foyer',
  'duree',
  'duree_jours',
  'duree_minutes',
  'heures',
  'heures_prevues',
  'temps_compose',
  'note',
  'note_obtenue',
  'note_visee',
  'taux',
  'pourcent',
  'pourcentage',
  'rang',
  'etage',
  'places',
  'chambres',
  'pax',
  'score',
  'code_postal',
  'cp',
]);
const NOMBRE_NON_COMPACT = [
  'kilometr',
  'compteur',
  'annee',
  'surface',
  'superficie',
  'montant',
  'prix',
  'cout',
  'valeur',
  'budget',
  'solde',
  'reste',
  'verse',
  'attendu',
  'salaire',
  'loyer',
  'taxe',
];
const CLES_ETENDUES = [
  'nom_complet',
  'nom_prenom',
  'client_nom',
  'patient_nom',
  'conducteur_nom',
  'nom_patient',
  'nom_client',
  'nom_fidele',
  'nom_organisme',
  'nom_structure',
  'signataire_nom',
  'chauffeur',
  'beneficiaire',
  'employe',
  'salarie',
  'fidele',
  'responsable',
  'prescripteur',
  'enseignant',
  'designation',
  'intitule',
  'libelle',
  'motif',
  'sujet',
  'theme',
  'objet',
  'formation',
  'matiere',
  'medicament',
  'article',
  'prestation',
  'evenement',
  'email',
  'courriel',
];
const LISTE_GENEREUSE = [
  'adresse',
  'rue',
  'avenue',
  'boulevard',
  'voie',
  'lieu',
  'emplacement',
  'etablissement',
  'universite',
  'centre',
  'organisme',
  'prestataire',
  'fournisseur',
  'grossiste',
  'bailleur',
  'compagnie',
  'hotel',
  'destination',
  'consulat',
  'departement',
  'ministere',
  'classe_therapeutique',
  'categorie',
  'rubrique',
  'poste',
  'volet',
  'bloc',
  'service',
  'guichet',
  'chapitre',
  'procedure',
  'itineraire',
  'trajet',
  'bien',
  'logement',
  'immeuble',
  'fonction',
  'signataire_fonction',
  'mutuelle',
  'entite',
];
const CLES_MODEREES = [
  'ville',
  'commune',
  'localite',
  'quartier',
  'cellule',
  'pays',
  'zone',
  'telephone',
  'tel',
  'whatsapp',
  'date',
  'statut',
  'etat',
  'mode_',
  'sens',
  'type_',
  'session',
  'serie',
  'niveau',
  'salle',
  'amphi',
  'rayon',
  'creneau',
  'plaque',
  'immatriculation',
  'lot',
  'code',
  'ref',
  'reference',
  'numero',
  'num',
  'matricule',
  'civilite',
  'sexe',
  'genre',
  'pin',
  'identifiant',
  'kilometr',
  'surface',
  'superficie',
];

const motDans = (texte: string, mot: string) => rx(`${DEBUT}${mot}${FIN}`).test(texte);

/** Width profile of a field in the form grid. */
export function profilChamp(champ: ChampLibelle): Profil {
  const k = String(champ.cle ?? '').toLowerCase();
  const libelle = String(champ.libelle ?? '');
  if (champ.type === 'textarea' || CLES_PLEINES.some((m) => k.includes(m))) return 'pleine_largeur';
  if (
    CLES_COMPACTES.has(k) ||
    /^(?:nb|nombre)_[a-z0-9_]+$/.test(k) ||
    /(?<![\p{L}\p{N}])[aâ]ge(?![\p{L}\p{N}])/iu.test(libelle)
  ) {
    return 'compact';
  }
  if ((champ.type === 'entier' || champ.type === 'decimal') && !NOMBRE_NON_COMPACT.some((m) => k.includes(m))) {
    return 'compact';
  }
  if (['date', 'montant', 'calcule', 'statut'].includes(champ.type)) return 'modere';
  if (/^(?:code|ref|reference|numero|num|matricule)(?:_|$)/.test(k)) return 'modere';
  if (champ.type === 'select') {
    return optionLongue(champ) || LISTE_GENEREUSE.some((m) => k.includes(m)) ? 'genereux' : 'modere';
  }
  if (CLES_ETENDUES.some((m) => k.includes(m)) || motDans(libelle, 'nom\\s+complet')) return 'etendu';
  if (LISTE_GENEREUSE.some((m) => k.includes(m)) || motDans(libelle, 'adresse')) return 'genereux';
  if (
    CLES_MODEREES.some((m) => k.includes(m)) ||
    ['ville', 'commune', 'localité', 'téléphone'].some((m) => motDans(libelle, m))
  )
    return 'modere';
  return champ.court ? 'modere' : 'genereux';
}

interface Place {
  cle: string;
  profil: Profil;
  poids: number;
}

/** Whole percentages of one row from its weights. */
export function pourcentagesLigne(poids: readonly number[]): number[] {
  if (poids.length === 1) return [100];
  const total = poids.reduce((a, b) => a + b, 0);
  if (total === 100) return [...poids];
  const exacts = poids.map((w) => (w * 100) / total);
  const parts = exacts.map((e) => Math.max(10, Math.floor(e)));
  let somme = parts.reduce((a, b) => a + b, 0);
  if (somme < 100) {
    const ordre = poids
      .map((_, i) => i)
      .sort(
        (a, b) =>
          exacts[b] - Math.floor(exacts[b]) - (exacts[a] - Math.floor(exacts[a])) || poids[b] - poids[a] || a - b,
      );
    for (let i = 0; somme < 100; i = (i + 1) % ordre.length) {
      parts[ordre[i]]++;
      somme++;
    }
  } else if (somme > 100) {
    const ordre = parts.map((_, i) => i).sort((a, b) => parts[b] - parts[a] || a - b);
    for (let tour = 0; tour < 4 && somme > 100; tour++) {
      for (const i of ordre) {
        if (somme <= 100) break;
        if (parts[i] > 10) {
          parts[i]--;
          somme--;
        }
      }
    }
  }
  return parts;
}

/** Packs the fields into rows of at most four, weights summing to 100. */
export function agencementLignes(champs: readonly ChampLibelle[]): Record<string, AgencementChamp> {
  const lignes: Place[][] = [];
  let courante: Place[] = [];
  const poidsLigne = (l: Place[]) => l.reduce((s, p) => s + p.poids, 0);
  for (const c of champs) {
    const profil = profilChamp(c);
    const place: Place = { cle: c.cle, profil, poids: POIDS_PROFIL[profil] };
    if (place.poids === 100) {
      if (courante.length) lignes.push(courante);
      lignes.push([place]);
      courante = [];
      continue;
    }
    if (courante.length && (poidsLigne(courante) + place.poids > 100 || courante.length >= 4)) {
      lignes.push(courante);
      courante = [];
    }
    courante.push(place);
  }
  if (courante.length) lignes.push(courante);

  for (let i = 1; i < lignes.length;) {
    const ligne = lignes[i];
    const avant = lignes[i - 1];
    const pleine = avant.length === 1 && avant[0].poids === 100;
    if (ligne.length === 1 && ligne[0].poids <= 30 && !pleine) {
      if (avant.length < 4 && poidsLigne(avant) + ligne[0].poids <= 115) {
        avant.push(ligne[0]);
        lignes.splice(i, 1);
        continue;
      }
      if (avant.length >= 2) ligne.unshift(avant.pop() as Place);
    }
    i++;
  }

  const resultat: Record<string, AgencementChamp> = {};
  lignes.forEach((ligne, ligneIndex) => {
    const pourcents = pourcentagesLigne(ligne.map((p) => p.poids));
    ligne.forEach((p, j) => {
      resultat[p.cle] = { cle: p.cle, profil: p.profil, poidsBase: p.poids, pourcentage: pourcents[j], ligneIndex };
    });
  });
  return resultat;
}

function trio(a: ChampLibelle, b: ChampLibelle, c: ChampLibelle, p: Record<string, PresentationChamp>): boolean {
  const trois = [a, b, c];
  if (!trois.every((x) => p[x.cle]?.compatibleTiersColonne)) return false;
  const cles = trois.map((x) => x.cle.toLowerCase());
  if (cles.every((k) => k.includes('pct') || k.includes('pourcent'))) return true;
  if (cles.every((k) => k.startsWith('part_'))) return true;
  const jointes = cles.join('');
  if (['cat_a', 'cat_b', 'cat_c'].some((m) => jointes.includes(m))) return true;
  return a.type === b.type && b.type === c.type;
}

/** Phone column class of every field: thirds for trios, halves in pairs, else full width. */
export function colonnesTelephone(
  champs: readonly ChampLibelle[],
  devise: string = DEVISE_DEFAUT,
): Record<string, ColonneTelephone> {
  const p = libellesFormulaire(champs, devise);
  const resultat: Record<string, ColonneTelephone> = {};
  let attente: string | null = null;
  for (let i = 0; i < champs.length; i++) {
    const c = champs[i];
    if (attente === null && i + 2 < champs.length && trio(c, champs[i + 1], champs[i + 2], p)) {
      resultat[c.cle] = resultat[champs[i + 1].cle] = resultat[champs[i + 2].cle] = 'third';
      i += 2;
      continue;
    }
    if (p[c.cle].compatibleDemiColonne) {
      if (attente === null) attente = c.cle;
      else {
        resultat[attente] = resultat[c.cle] = 'half';
        attente = null;
      }
      continue;
    }
    if (attente !== null) resultat[attente] = 'full';
    attente = null;
    resultat[c.cle] = 'full';
  }
  if (attente !== null) resultat[attente] = 'full';
  return resultat;
}

// ---------------------------------------------------------------- least width of a field

/**
 * The widest value a field is expected to show, to size it: a date in full, an amount
 * in the billions, a few grouped digits for counts. Texts have no such value: they get
 * a reading width and scroll inside their input.
 */
export function valeurTemoin(champ: Pick<ChampLibelle, 'cle' | 'type'>, devise: string = DEVISE_DEFAUT): string | null {
  const k = String(champ.cle ?? '').toLowerCase();
  if (champ.type === 'date') return '00/00/0000';
  if (estChampMontant(k, champ.type))
    return champ.type === 'calcule' ? formaterMontant(9_999_999_999, devise) : '9 999 999 999';
  if (champ.type === 'entier' || champ.type === 'calcule') return '999 999';
  if (champ.type === 'decimal') return '999 999,99';
  if (estChampTelephone(k)) return '+000 00 000 00 00';
  return null;
}

/** Measured widths (px) of what a field shows: its label line and its témoin value. */
export interface MesuresChamp {
  libelle: number;
  valeur: number | null;
}

// Frame of a field (modules.css): side padding, the "?" marker and its gap, the input's
// padding and borders, the date field's calendar button and its gap.
export const MARGES_CHAMP = { cadre: 14, marqueur: 22, saisie: 28, calendrier: 50 } as const;
// Reading width of an input whose value is free text.
const LARGEUR_TEXTE = 140;

/**
 * Least width (px) a field takes in a form row: its whole label, and its widest
 * expected value in the input. A row that cannot give every field this much wraps
 * its last fields onto another line instead of shrinking them.
 */
export function largeurMinimaleChamp(type: string, m: MesuresChamp): number {
  const date = type === 'date';
  // The date field draws its label alone, without the "?" marker.
  const libelle = m.libelle + (date ? 0 : MARGES_CHAMP.marqueur);
  const valeur =
    m.valeur === null ? LARGEUR_TEXTE : m.valeur + MARGES_CHAMP.saisie + (date ? MARGES_CHAMP.calendrier : 0);
  return Math.ceil(Math.max(libelle, valeur) + MARGES_CHAMP.cadre);
}

/** Where a shown field goes: its share of the form's width (percent) and whether it starts a line. */
export interface PlacementChamp {
  largeur: number;
  nouvelleLigne: boolean;
}

/**
 * Places the shown fields for a form `largeur` px wide: each row of the layout keeps its
 * shares as long as every field gets its least width; otherwise the fields that can give
 * room (above their least width) narrow first, and a row whose least widths do not fit
 * the line puts its last fields on a second line. Each line is then shared in proportion
 * to the fields' shares, none below its least width. A width of 0 (not measured yet)
 * keeps the layout's shares.
 */
export function placerChamps(
  cles: readonly string[],
  agencement: Readonly<Record<string, AgencementChamp>>,
  minimums: Readonly<Record<string, number>>,
  largeur: number,
): Record<string, PlacementChamp> {
  const resultat: Record<string, PlacementChamp> = {};
  const rangees: string[][] = [];
  let precedente: number | undefined;
  for (const cle of cles) {
    const i = agencement[cle]?.ligneIndex ?? -1;
    if (rangees.length === 0 || i !== precedente) rangees.push([]);
    rangees[rangees.length - 1].push(cle);
    precedente = i;
  }
  const part = (cle: string) => agencement[cle]?.pourcentage ?? 100;
  for (const rangee of rangees) {
    if (largeur <= 0) {
      rangee.forEach((cle, j) => (resultat[cle] = { largeur: part(cle), nouvelleLigne: j === 0 }));
      continue;
    }
    const lignes: string[][] = [];
    let somme = 0;
    for (const cle of rangee) {
      const min = Math.min(largeur, minimums[cle] ?? 0);
      if (lignes.length === 0 || somme + min > largeur) {
        lignes.push([]);
        somme = 0;
      }
      lignes[lignes.length - 1].push(cle);
      somme += min;
    }
    for (const ligne of lignes) {
      const px = partager(
        ligne.map((cle) => ({ part: part(cle), min: Math.min(largeur, minimums[cle] ?? 0) })),
        largeur,
      );
      ligne.forEach((cle, j) => {
        // Rounded down to a thousandth of a percent: the line never sums above 100 %.
        resultat[cle] = { largeur: Math.floor((px[j] / largeur) * 100000) / 1000, nouvelleLigne: j === 0 };
      });
    }
  }
  return resultat;
}

/** A line's width shared in proportion to the parts, every field at least its minimum. */
function partager(champs: readonly { part: number; min: number }[], largeur: number): number[] {
  const largeurs: number[] = champs.map(() => 0);
  const fixes = new Set<number>();
  for (;;) {
    const reste = largeur - [...fixes].reduce((s, i) => s + largeurs[i], 0);
    const libres = champs.map((_, i) => i).filter((i) => !fixes.has(i));
    const parts = libres.reduce((s, i) => s + champs[i].part, 0);
    let change = false;
    for (const i of libres) {
      largeurs[i] = parts > 0 ? (reste * champs[i].part) / parts : reste / libres.length;
      if (largeurs[i] < champs[i].min) {
        largeurs[i] = champs[i].min;
        fixes.add(i);
        change = true;
      }
    }
    if (!change || libres.length === 0) return largeurs;
  }
}
