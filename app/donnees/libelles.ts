// Short labels, placeholders, hints and column compatibility of form fields.
// Descriptor labels are written for documents; forms and document columns need shorter ones.
import { DEVISE_DEFAUT, estChampKilometrage, estChampMontant, estChampTelephone, texteSur } from './format';
import { DICTIONNAIRE_LIBELLES, MENTION_DEVISE, MOTIFS_LIBELLES, REECRITURES } from './libellesTables';

/** The descriptor properties read here (a catalogue field satisfies it). */
export interface ChampLibelle {
  cle: string;
  libelle?: string;
  type: string;
  obligatoire?: boolean;
  options?: readonly string[];
  auto?: unknown;
  court?: boolean;
  reference?: string;
}

export interface PresentationChamp {
  label: string;
  labelComplet: string;
  placeholder: string;
  hint: string;
  tooltip: string;
  largeurEmEstimee: number;
  compatibleDemiColonne: boolean;
  compatibleTiersColonne: boolean;
}

export const EXEMPLE_TELEPHONE = '+242 06 123 45 67';

// ------------------------------------------------------------- small label operations

const SEPARATEURS_FINAUX = /(?:\s*(?:\/|&|-|,|:|;|\.\.\.|…)\s*)+$/u;
const MOT_FINAL = /\s+(?:au|aux|de|du|des|d['’]|l['’]|la|le|les|et|ou|en|à|pour|par|sur|avec)\s*$/iu;

/** Drops a trailing separator run and one trailing short word, collapses spaces. */
export function raccourcirLibelle(texte: string): string {
  let t = texteSur(texte).replace(SEPARATEURS_FINAUX, '');
  t = t.replace(MOT_FINAL, '');
  return t.replace(/\s+/gu, ' ').trim();
}

const LARGES = new Set(['M', 'W', '@', '#', '%']);
const CAPITALES = new Set([...'ABCDEFGHIJKLMNOPQRSTUVWXYZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜ']);
const ETROITS = new Set([..."il1!.,;:'’|()[] "]);
const MOYENS = new Set([...'frtj-/']);

/** Estimated width in em of a label. */
export function largeurEstimee(texte: string): number {
  let somme = 0;
  for (const c of texteSur(texte)) {
    if (LARGES.has(c)) somme += 0.9;
    else if (CAPITALES.has(c)) somme += 0.66;
    else if (c === 'm' || c === 'w') somme += 0.76;
    else if (ETROITS.has(c)) somme += 0.31;
    else if (MOYENS.has(c)) somme += 0.41;
    else somme += 0.54;
  }
  return Math.round(somme * 100) / 100;
}

const majusculeInitiale = (t: string) => (t ? t.charAt(0).toUpperCase() + t.slice(1) : t);
const echapper = (t: string) => t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function libelleComplet(champ: ChampLibelle): string {
  return texteSur(champ.libelle || champ.cle).trim();
}

/** Short label before its currency suffix. */
function libelleCourtBrut(champ: ChampLibelle): string {
  const complet = libelleComplet(champ);
  const travail = complet.replace(MENTION_DEVISE, '').trim();
  const cle = texteSur(champ.cle).toLowerCase().trim();
  const duDictionnaire = Object.prototype.hasOwnProperty.call(DICTIONNAIRE_LIBELLES, cle)
    ? DICTIONNAIRE_LIBELLES[cle]
    : undefined;
  if (duDictionnaire !== undefined) return duDictionnaire;
  for (const [motif, court] of MOTIFS_LIBELLES) if (motif.test(travail)) return court;
  let t = travail;
  for (const [motif, remplacement] of REECRITURES) t = t.replace(motif, remplacement);
  t = raccourcirLibelle(majusculeInitiale(t.trim()));
  if (t.length > 30 && t.includes(',')) {
    const avant = raccourcirLibelle(t.slice(0, t.indexOf(',')));
    if (avant.length >= 10) t = avant;
  }
  if (t.length > 32 && t.includes(' et ')) {
    const avant = raccourcirLibelle(t.slice(0, t.indexOf(' et ')));
    if (avant.length >= 12) t = avant;
  }
  return t === '' ? raccourcirLibelle(travail) : t;
}

/** Removes currency mentions from a label (display currency first). */
function sansDevise(texte: string, devise: string): string {
  let t = texte;
  if (devise) t = t.replace(new RegExp(`\\s*\\(\\s*${echapper(devise)}[^)]*\\)`, 'giu'), '');
  t = t
    .replace(MENTION_DEVISE, '')
    .replace(/\s{2,}/gu, ' ')
    .trim();
  return raccourcirLibelle(t);
}

function avecDevise(base: string, champ: ChampLibelle, devise: string): string {
  return estChampMontant(champ.cle, champ.type) ? `${base} (${devise})` : base;
}

// ------------------------------------------------------------- short-line and column rules

const TEXTE_JAMAIS_COURT = [
  'nom_complet',
  'conducteur_nom',
  'client_nom',
  'patient_nom',
  'beneficiaire',
  'prestataire',
  'fournisseur',
  'adresse',
  'designation',
  'intitule',
  'objet',
  'motif',
  'marque_modele',
  'conditions',
  'observations',
  'commentaire',
  'description',
  'historique',
  'circonstances',
];
const TEXTE_COURT_DEBUT = [
  'code',
  'ref',
  'reference',
  'numero',
  'num',
  'matricule',
  'immatriculation',
  'plaque',
  'permis',
  'chassis',
  'telephone',
  'tel',
  'whatsapp',
  'heure',
  'creneau',
  'ville',
  'commune',
  'quartier',
  'lieu',
  'salle',
  'lot',
  'categorie',
  'serie',
  'session',
  'genre',
  'sexe',
  'civilite',
  'pin',
];
const TEXTE_COURT_CONTIENT = [
  'telephone',
  'tel',
  'whatsapp',
  'immatriculation',
  'permis',
  'heure',
  'code',
  'numero',
  'matricule',
];

/** A one-line text field that may share a line. */
export function estTexteCourt(champ: ChampLibelle): boolean {
  if (champ.type !== 'texte' || champ.reference) return false;
  const k = texteSur(champ.cle).toLowerCase();
  if (TEXTE_JAMAIS_COURT.some((m) => k.includes(m))) return false;
  if (champ.auto) return true;
  if (TEXTE_COURT_DEBUT.some((m) => k.startsWith(m))) return true;
  if (TEXTE_COURT_CONTIENT.some((m) => k.includes(m))) return true;
  return champ.court === true;
}

const SELECT_LARGE = ['pays', 'devise', 'modalite', 'mode_calcul', 'type_contrat', 'type_dossier', 'nature_piece'];
export const optionLongue = (champ: ChampLibelle) => (champ.options ?? []).some((o) => texteSur(o).length > 24);

function demiColonne(champ: ChampLibelle, largeur: number): boolean {
  if (champ.reference || champ.type === 'textarea' || largeur > 9.6) return false;
  if (['date', 'montant', 'entier', 'decimal', 'calcule', 'statut'].includes(champ.type)) return true;
  if (champ.type === 'select') {
    const k = texteSur(champ.cle).toLowerCase();
    return !optionLongue(champ) && !SELECT_LARGE.some((m) => k.includes(m));
  }
  return estTexteCourt(champ);
}

function tiersColonne(champ: ChampLibelle, largeur: number, demi: boolean): boolean {
  return demi && ['decimal', 'entier', 'montant', 'calcule'].includes(champ.type) && largeur <= 6.8;
}

// ------------------------------------------------------------- placeholder and hint

const MENTIONS_SANS_AIDE = new Set(['fcfa', 'xaf', 'xof', 'cdf', 'auto']);

function placeholderChamp(champ: ChampLibelle, base: string): string {
  if (champ.type === 'date') return 'JJ/MM/AAAA';
  if (['select', 'statut', 'calcule'].includes(champ.type)) return '';
  if (estChampMontant(champ.cle, champ.type)) return 'Ex. 25 000';
  if (estChampKilometrage(champ.cle, champ.libelle ?? '')) return 'Ex. 148 200';
  if (champ.type === 'entier') return 'Ex. 1';
  if (champ.type === 'decimal') return 'Ex. 10,5';
  if (estChampTelephone(champ.cle)) return `Ex. ${EXEMPLE_TELEPHONE}`;
  if (champ.type === 'textarea') return 'Précisions ou notes (facultatif)';
  return `Saisir ${base.toLowerCase()}`;
}

function hintChamp(champ: ChampLibelle, base: string): string {
  for (const m of texteSur(champ.libelle).matchAll(/\(([^)]*)\)/gu)) {
    const dedans = m[1].trim();
    if (dedans !== '' && !MENTIONS_SANS_AIDE.has(dedans.toLowerCase())) return majusculeInitiale(dedans);
  }
  if (estChampMontant(champ.cle, champ.type)) return 'Chiffres uniquement (espaces auto)';
  if (champ.type === 'calcule') return 'Calcul automatique en temps réel';
  if (champ.type === 'select' || champ.type === 'statut') return 'Choisir une option';
  if (champ.type === 'textarea') return 'Notes facultatives';
  return `Renseigner : ${base.toLowerCase()}`;
}

const largeurAvecMarque = (label: string, obligatoire?: boolean) => largeurEstimee(obligatoire ? `${label} *` : label);

/** Short label, placeholder, hint, tooltip and column compatibility of one field. */
export function presentationChamp(champ: ChampLibelle, devise: string = DEVISE_DEFAUT): PresentationChamp {
  const labelComplet = libelleComplet(champ);
  const base = sansDevise(libelleCourtBrut(champ), devise);
  const label = avecDevise(base, champ, devise);
  const hint = hintChamp(champ, base);
  const largeurEmEstimee = largeurAvecMarque(label, champ.obligatoire);
  const compatibleDemiColonne = demiColonne(champ, largeurEmEstimee);
  return {
    label,
    labelComplet,
    placeholder: placeholderChamp(champ, base),
    hint,
    tooltip: `${labelComplet} — ${hint}`,
    largeurEmEstimee,
    compatibleDemiColonne,
    compatibleTiersColonne: tiersColonne(champ, largeurEmEstimee, compatibleDemiColonne),
  };
}

/** Presentation of every field of a form; labels that occur twice fall back to the descriptor label. */
export function libellesFormulaire(
  champs: readonly ChampLibelle[],
  devise: string = DEVISE_DEFAUT,
): Record<string, PresentationChamp> {
  const presentations = champs.map((c) => presentationChamp(c, devise));
  const occurrences = new Map<string, number>();
  for (const p of presentations) {
    const k = p.label.toLowerCase();
    occurrences.set(k, (occurrences.get(k) ?? 0) + 1);
  }
  const resultat: Record<string, PresentationChamp> = {};
  champs.forEach((c, i) => {
    let p = presentations[i];
    if ((occurrences.get(p.label.toLowerCase()) ?? 0) > 1) {
      const label = avecDevise(sansDevise(raccourcirLibelle(libelleComplet(c)), devise), c, devise);
      const largeurEmEstimee = largeurAvecMarque(label, c.obligatoire);
      const demi = demiColonne(c, largeurEmEstimee);
      p = {
        ...p,
        label,
        largeurEmEstimee,
        compatibleDemiColonne: demi,
        compatibleTiersColonne: tiersColonne(c, largeurEmEstimee, demi),
      };
    }
    resultat[c.cle] = p;
  });
  return resultat;
}

/** Label used in one-line summaries (WhatsApp). */
export function libelleResume(champ: ChampLibelle): string {
  if (estChampKilometrage(champ.cle, champ.libelle ?? '')) return 'Kilométrage';
  const complet = libelleComplet(champ);
  const t = raccourcirLibelle(
    complet
      .replace(/\([^)]*\)/gu, '')
      .replace(/\s+/gu, ' ')
      .trim(),
  );
  return t === '' ? complet : t;
}
