// Short labels, placeholders, hints and the packing of form fields into rows.
// Descriptor labels are written for documents; forms need shorter ones.
import { DEVISE_DEFAUT, estChampKilometrage, estChampMontant, estChampTelephone } from './format';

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

export type Profil = 'pleine_largeur' | 'etendu' | 'genereux' | 'modere' | 'compact';
export const POIDS_PROFIL: Record<Profil, number> = {
  pleine_largeur: 100, etendu: 40, genereux: 30, modere: 20, compact: 10,
};

export interface AgencementChamp {
  cle: string;
  profil: Profil;
  poidsBase: number;
  pourcentage: number;
  ligneIndex: number;
}

export type ColonneTelephone = 'full' | 'half' | 'third';

export const EXEMPLE_TELEPHONE = '+242 06 123 45 67';

// ------------------------------------------------------------- pattern helpers

const ACCENTS: Record<string, string> = {
  é: '[ée]', è: '[èe]', ê: '[êe]', ë: '[ëe]', à: '[àa]', â: '[âa]', ç: '[çc]', ô: '[ôo]', î: '[îi]', ï: '[ïi]',
  û: '[ûu]', ù: '[ùu]', œ: '(?:œ|oe)',
};
/** Case-insensitive pattern in which every accented letter also matches its bare form. */
function rx(source: string, drapeaux = 'iu'): RegExp {
  return new RegExp(source.replace(/[éèêëàâçôîïûùœ]/g, (c) => ACCENTS[c]), drapeaux);
}
// Start of a word: not preceded by a letter or a digit.
const DEBUT = '(?<![\\p{L}\\p{N}])';
// End of a word.
const FIN = '(?![\\p{L}\\p{N}])';
const APOS = "['’]";

// ------------------------------------------------------------- the three label tables

/** Exact key → short label. */
export const DICTIONNAIRE_LIBELLES: Readonly<Record<string, string>> = {
  contrib_cat_c: 'Contrib. cat. C',
  contribution_cat_c: 'Contrib. cat. C',
  plafond_cat_c: 'Plafond cat. C',
  cat_c_fcfa: 'Cat. C',
  contrib_cat_b: 'Contrib. cat. B',
  contribution_cat_b: 'Contrib. cat. B',
  plafond_cat_b: 'Plafond cat. B',
  cat_b_fcfa: 'Cat. B',
  contrib_cat_a: 'Contrib. cat. A',
  contribution_cat_a: 'Contrib. cat. A',
  plafond_cat_a: 'Plafond cat. A',
  cat_a_fcfa: 'Cat. A',
  conditions_particulieres: 'Conditions particulières',
  jours_reserves: 'Jours réservés',
  jours_reserves_proprietaire: 'Jours réservés',
  jours_proprietaire: 'Jours propriétaire',
  duree_preacquisition_mois: 'Préacquisition (mois)',
  preacquisition_mois: 'Préacquisition (mois)',
  mois_preacquisition: 'Préacquisition (mois)',
  plafond_reparation: 'Plafond réparations',
  reparations_charge: 'Réparations',
  prise_en_charge_reparations: 'Réparations',
  date_signalement: 'Date signalement',
  date_accident: 'Date accident',
  part_proprietaire_pct: '% Propriétaire',
  pct_proprietaire: '% Propriétaire',
  part_conducteur_pct: '% Chauffeur',
  part_chauffeur_pct: '% Chauffeur',
  pct_chauffeur: '% Chauffeur',
  part_controleur_pct: '% Contrôleur',
  pct_controleur: '% Contrôleur',
  part_proprietaire_montant: 'Part propriétaire',
  part_proprietaire: 'Part propriétaire',
  part_conducteur_montant: 'Part chauffeur',
  part_chauffeur_montant: 'Part chauffeur',
  part_conducteur: 'Part chauffeur',
  part_controleur_montant: 'Part contrôleur',
  part_controleur: 'Part contrôleur',
  kilometrage: 'Kilométrage (km)',
  kilometrage_actuel: 'Kilométrage (km)',
  kilometrage_depart: 'Km départ',
  kilometrage_retour: 'Km retour',
  montant_versement_ref: 'Versement de réf.',
  moyenne_indicative: 'Moyenne / jour ouvré',
  recette_declaree: 'Recette déclarée',
  charges_deductibles: 'Charges déductibles',
  cout_pieces: 'Coût pièces',
  cout_main_oeuvre: "Main-d'œuvre",
  cout_total: 'Coût total',
  reference_facture: 'N° facture / bon',
  reference_versement: 'Réf. versement',
  reference_dossier: 'Réf. dossier',
  numero_interne: 'N° interne',
  numero_contrat: 'N° contrat',
  numero_chassis: 'N° châssis',
  permis_numero: 'N° permis',
  date_expiration_assurance: 'Fin assurance',
  date_visite_technique: 'Fin visite tech.',
  date_acquisition: 'Date acquisition',
  valeur_acquisition: "Valeur d'acquisition",
  telephone_conducteur: 'Tél. chauffeur',
  etat_technique: 'État technique',
  categorie_vehicule: 'Catégorie',
  mode_calcul: 'Mode de calcul',
  compte_affectation: "Compte d'affectation",
  periode_concernee: 'Période',
  date_versement: 'Date versement',
  date_enregistrement: 'Date enregistrement',
  type_intervention: 'Type intervention',
  urgence: 'Urgence',
  nature_piece: 'Nature pièce',
  categorie_provisoire: 'Catégorie provisoire',
};

const PART = (qui: string) => `(?:(?:%|pourcentage|part)\\s+(?:du\\s+)?${qui}\\s*(?:\\(\\s*%\\s*\\)|%)?|${qui}\\s*(?:\\(\\s*%\\s*\\)|%))`;
const PROPRIO = 'propriétaire';
const CHAUFFEUR = '(?:chauffeur|conducteur)';
const CONTROLEUR = 'contrôleur';

/** Ordered label patterns: the first that matches the working label gives the short label. */
export const MOTIFS_LIBELLES: ReadonlyArray<readonly [RegExp, string]> = [
  [rx('^(?:contribution\\s+|contrib\\.?\\s+|plafond\\s+)?(?:catégorie|cat\\.?)\\s+c$'), 'Cat. C'],
  [rx('^(?:contribution\\s+|contrib\\.?\\s+|plafond\\s+)?(?:catégorie|cat\\.?)\\s+b$'), 'Cat. B'],
  [rx('^(?:contribution\\s+|contrib\\.?\\s+|plafond\\s+)?(?:catégorie|cat\\.?)\\s+a$'), 'Cat. A'],
  [rx(`^conditions\\s+particulières${FIN}`), 'Conditions particulières'],
  [rx(`^jours\\s+réservés${FIN}`), 'Jours réservés'],
  [rx('^(?:durée\\s+(?:de\\s+)?)?pré-?acquisition(?:\\s+\\(?(?:en\\s+)?mois\\)?)?$'), 'Préacquisition (mois)'],
  [rx('^(?:prise\\s+en\\s+charge\\s+(?:des\\s+)?)?réparations?(?:\\s+à\\s+(?:la\\s+)?charge.*)?$'), 'Réparations'],
  [rx('^date\\s+(?:de\\s+|du\\s+)?signalement$'), 'Date signalement'],
  [rx(`^date\\s+(?:de\\s+l${APOS}\\s*|d${APOS}\\s*)?accident$`), 'Date accident'],
  [rx(`^${PART(PROPRIO)}$`), '% Propriétaire'],
  [rx(`^${PART(CHAUFFEUR)}$`), '% Chauffeur'],
  [rx(`^${PART(CONTROLEUR)}$`), '% Contrôleur'],
  [rx(`^part\\s+(?:du\\s+)?${PROPRIO}$`), 'Part propriétaire'],
  [rx(`^part\\s+(?:du\\s+)?${CHAUFFEUR}$`), 'Part chauffeur'],
  [rx(`^part\\s+(?:du\\s+)?${CONTROLEUR}$`), 'Part contrôleur'],
  [rx('^kilométrage(?:\\s+\\(km\\))?$'), 'Kilométrage (km)'],
  [rx(`^(?:n°\\s*|numéro\\s+)?(?:d${APOS}\\s*)?immatriculation${FIN}`), 'Immatriculation'],
  [rx('^catégorie\\s+(?:du\\s+)?véhicule$'), 'Catégorie'],
  [rx('^marque\\s*(?:/|-|et)\\s*modèle$'), 'Marque / Modèle'],
  [rx('^(?:conducteur|chauffeur)\\s+affecté$'), 'Conducteur affecté'],
  [rx('^numéro\\s+(?:du\\s+|de\\s+)?permis(?:\\s+de\\s+conduire)?$'), 'N° permis'],
  [rx('^permis(?:\\s+de\\s+conduire)?(?:\\s+n°|\\s+numéro)?$'), 'N° permis'],
  [rx('^numéro\\s+whatsapp$'), 'N° WhatsApp'],
  [rx(`^téléphone\\s+whatsapp${FIN}`), 'Tél. WhatsApp'],
  [rx('^whatsapp$'), 'N° WhatsApp'],
  [rx('^téléphone(?:\\s+(?:mobile|portable|principal))?$'), 'Téléphone'],
  [rx(`^(?:date\\s+(?:de\\s+|d${APOS}\\s*)?)?(?:fin|expiration)\\s+(?:de\\s+l${APOS}\\s*|d${APOS}\\s*)?assurance$`), 'Fin assurance'],
  [rx('^(?:date\\s+(?:de\\s+)?(?:fin\\s+(?:de\\s+)?)?|fin\\s+(?:de\\s+)?)?(?:la\\s+)?visite\\s+technique$'), 'Fin visite tech.'],
  [rx(`^date\\s+d${APOS}\\s*expiration$`), 'Expiration'],
  [rx(`^statut${FIN}`), 'Statut'],
  [rx('^montant\\s+(?:réellement\\s+)?versé$'), 'Montant versé'],
  [rx('^montant\\s+attendu$'), 'Montant attendu'],
  [rx('^reste\\s+(?:dû|du|à\\s+verser)$'), 'Reste dû'],
  [rx('^(?:montant\\s+)?(?:reste|restant)\\s+à\\s+payer$'), 'Reste à payer'],
  [rx('^(?:montant\\s+des\\s+|total\\s+des\\s+)?arriérés$'), 'Arriérés'],
  [rx('^(?:montant\\s+des\\s+|total\\s+des\\s+)?avances$'), 'Avances'],
  [rx('^trop[-\\s]perçu$'), 'Trop-perçu'],
  [rx(`^prix\\s+d${APOS}\\s*achat(?:\\s+unitaire)?$`), "Prix d'achat"],
  [rx('^(?:montant\\s+des\\s+|total\\s+des\\s+)?dépenses$'), 'Dépenses'],
  [rx('^quantité\\s+commandée$'), 'Qté commandée'],
  [rx('^quantité\\s+livrée$'), 'Qté livrée'],
  [rx('^(?:date\\s+de\\s+)?livraison\\s+prévue$'), 'Livraison prévue'],
  [rx('^date\\s+(?:de\\s+|du\\s+)?retrait$'), 'Date retrait'],
  [rx('^date\\s+(?:de\\s+)?livraison$'), 'Date livraison'],
  [rx('^date\\s+(?:de\\s+)?réception$'), 'Date réception'],
  [rx('^date\\s+(?:de\\s+)?début$'), 'Date début'],
  [rx('^date\\s+(?:de\\s+)?fin$'), 'Date fin'],
  [rx('^(?:nom\\s+(?:du\\s+)?)?signataire$'), 'Signataire'],
  [rx('^fonction\\s+(?:du\\s+)?signataire$'), 'Fonction'],
  [rx(`^(?:nom\\s+(?:de\\s+l${APOS}\\s*)?)?entreprise$`), 'Entreprise'],
  [rx('^ville\\s+(?:de\\s+)?(?:la\\s+)?signature$'), 'Ville signature'],
  [rx(`^mentions\\s+(?:de\\s+l${APOS}\\s*|d${APOS}\\s*)?en[-\\s]tête${FIN}`), 'Mentions en-tête'],
  [rx('^mode\\s+de\\s+règlement(?:\\s+utilisé)?$'), 'Mode règlement'],
  [rx('^(?:durée\\s+de\\s+)?validité(?:\\s+\\(?(?:en\\s+)?jours?\\)?|\\s+\\(j\\))?$'), 'Validité (j)'],
  [rx('^(?:nom\\s+(?:du\\s+)?)?bénéficiaire$'), 'Bénéficiaire'],
  [rx('^référence\\s+(?:du\\s+)?document$'), 'Réf. document'],
  [rx('^numéro\\s+(?:de\\s+(?:la\\s+)?)?facture$'), 'N° facture'],
  [rx('^(?:nombre\\s+total\\s+de|total)\\s+clients$'), 'Total clients'],
  [rx('^observations?(?:\\s+(?:générales|complémentaires))?$'), 'Observations'],
  [rx(`^mot\\s+de\\s+passe${FIN}`), 'Mot de passe'],
  [rx('^pin(?:\\s+\\(?6\\s+chiffres\\)?)?$'), 'PIN (6 chiffres)'],
  [rx(`^code\\s+pin${FIN}`), 'Code PIN (6 ch.)'],
  [rx(`^nom\\s+(?:du\\s+)?(?:réseau\\s+)?wi-?fi${FIN}`), 'Nom Wi-Fi'],
];

const DEVISES = '(?:FCFA|XAF|XOF|CDF|USD|EUR|F\\s?CFA)';
/** Bracketed currency mention with the spaces before it. */
const MENTION_DEVISE = new RegExp(`\\s*\\(\\s*${DEVISES}[^)]*\\)`, 'giu');

/** The 24 rewriting rules, applied in order. */
export const REECRITURES: ReadonlyArray<readonly [RegExp, string]> = [
  [MENTION_DEVISE, ''],
  [/\s*\([^)]{9,}\)/gu, ''],
  [rx(`${DEBUT}Moyenne\\s+indicative\\s*/\\s*jour\\s+ouvré`, 'giu'), 'Moyenne / jour ouvré'],
  [rx('\\s*\\([^)]*(?:si\\s|modifiable|anti-doublon|aucune faute|facultatif|obligatoire|auto|calcul|exemple|ex\\.|non une)[^)]*\\)', 'giu'), ''],
  [rx(`${DEBUT}Numéro\\s+d${APOS}\\s*`, 'giu'), 'N° '],
  [rx(`${DEBUT}Numéro\\s+de\\s+la${FIN}\\s*`, 'giu'), 'N° '],
  [rx(`${DEBUT}Numéro\\s+du${FIN}\\s*`, 'giu'), 'N° '],
  [rx(`${DEBUT}Numéro\\s+de${FIN}\\s*`, 'giu'), 'N° '],
  [rx(`${DEBUT}Numéro${FIN}\\s*`, 'giu'), 'N° '],
  [rx(`${DEBUT}Date\\s+d${APOS}\\s*expiration\\s*(?:de\\s+l${APOS}\\s*|de\\s+la\\s+|du\\s+)?`, 'giu'), 'Fin '],
  [rx(`${DEBUT}Date\\s+de\\s+mise\\s+en${FIN}\\s*`, 'giu'), 'Date '],
  [rx(`${DEBUT}Date\\s+prévue\\s+de${FIN}\\s*`, 'giu'), 'Date '],
  [rx(`${DEBUT}Montant\\s+total\\s+`, 'giu'), 'Total '],
  [rx(`${DEBUT}Montant\\s+restant\\s+à${FIN}\\s*`, 'giu'), 'Reste à '],
  [rx(`${DEBUT}Quantité\\s+totale${FIN}\\s*`, 'giu'), 'Qté '],
  [rx(`${DEBUT}Quantité\\s+`, 'giu'), 'Qté '],
  [rx(`${DEBUT}Nombre\\s+total\\s+de${FIN}\\s*`, 'giu'), 'Nb '],
  [rx(`${DEBUT}Nombre\\s+de${FIN}\\s*`, 'giu'), 'Nb '],
  // A lone "Référence" stays whole: the rule needs the words that follow it.
  [rx(`${DEBUT}Référence\\s+(?:du\\s+|de\\s+la\\s+|d${APOS}\\s*)?`, 'giu'), 'Réf. '],
  [rx(`${DEBUT}actuellement${FIN}\\s*`, 'giu'), ''],
  [rx(`${DEBUT}concerné(?:es|e|s)?${FIN}`, 'giu'), ''],
  [rx(`${DEBUT}constaté(?:es|e|s)?${FIN}`, 'giu'), ''],
  [rx(`${DEBUT}enregistré(?:es|e|s)?${FIN}`, 'giu'), ''],
  [/\s{2,}/gu, ' '],
];

// ------------------------------------------------------------- small label operations

const SEPARATEURS_FINAUX = /(?:\s*(?:\/|&|-|,|:|;|\.\.\.|…)\s*)+$/u;
const MOT_FINAL = /\s+(?:au|aux|de|du|des|d['’]|l['’]|la|le|les|et|ou|en|à|pour|par|sur|avec)\s*$/iu;

/** Drops a trailing separator run and one trailing short word, collapses spaces. */
export function raccourcirLibelle(texte: string): string {
  let t = String(texte ?? '').replace(SEPARATEURS_FINAUX, '');
  t = t.replace(MOT_FINAL, '');
  return t.replace(/\s+/gu, ' ').trim();
}

const LARGES = new Set(['M', 'W', '@', '#', '%']);
const CAPITALES = new Set([...'ABCDEFGHIJKLMNOPQRSTUVWXYZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜ']);
const ETROITS = new Set([...'il1!.,;:\'’|()[] ']);
const MOYENS = new Set([...'frtj-/']);

/** Estimated width in em of a label. */
export function largeurEstimee(texte: string): number {
  let somme = 0;
  for (const c of String(texte ?? '')) {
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
  return String(champ.libelle || champ.cle || '').trim();
}

/** Short label before its currency suffix. */
function libelleCourtBrut(champ: ChampLibelle): string {
  const complet = libelleComplet(champ);
  const travail = complet.replace(MENTION_DEVISE, '').trim();
  const cle = String(champ.cle ?? '').toLowerCase().trim();
  const duDictionnaire = Object.prototype.hasOwnProperty.call(DICTIONNAIRE_LIBELLES, cle)
    ? DICTIONNAIRE_LIBELLES[cle] : undefined;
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
  t = t.replace(MENTION_DEVISE, '').replace(/\s{2,}/gu, ' ').trim();
  return raccourcirLibelle(t);
}

function avecDevise(base: string, champ: ChampLibelle, devise: string): string {
  return estChampMontant(champ.cle, champ.type) ? `${base} (${devise})` : base;
}

// ------------------------------------------------------------- short-line and column rules

const TEXTE_JAMAIS_COURT = ['nom_complet', 'conducteur_nom', 'client_nom', 'patient_nom', 'beneficiaire',
  'prestataire', 'fournisseur', 'adresse', 'designation', 'intitule', 'objet', 'motif', 'marque_modele',
  'conditions', 'observations', 'commentaire', 'description', 'historique', 'circonstances'];
const TEXTE_COURT_DEBUT = ['code', 'ref', 'reference', 'numero', 'num', 'matricule', 'immatriculation', 'plaque',
  'permis', 'chassis', 'telephone', 'tel', 'whatsapp', 'heure', 'creneau', 'ville', 'commune', 'quartier', 'lieu',
  'salle', 'lot', 'categorie', 'serie', 'session', 'genre', 'sexe', 'civilite', 'pin'];
const TEXTE_COURT_CONTIENT = ['telephone', 'tel', 'whatsapp', 'immatriculation', 'permis', 'heure', 'code',
  'numero', 'matricule'];

/** A one-line text field that may share a line. */
export function estTexteCourt(champ: ChampLibelle): boolean {
  if (champ.type !== 'texte' || champ.reference) return false;
  const k = String(champ.cle ?? '').toLowerCase();
  if (TEXTE_JAMAIS_COURT.some((m) => k.includes(m))) return false;
  if (champ.auto) return true;
  if (TEXTE_COURT_DEBUT.some((m) => k.startsWith(m))) return true;
  if (TEXTE_COURT_CONTIENT.some((m) => k.includes(m))) return true;
  return champ.court === true;
}

const SELECT_LARGE = ['pays', 'devise', 'modalite', 'mode_calcul', 'type_contrat', 'type_dossier', 'nature_piece'];
const optionLongue = (champ: ChampLibelle) => (champ.options ?? []).some((o) => String(o).length > 24);

function demiColonne(champ: ChampLibelle, largeur: number): boolean {
  if (champ.reference || champ.type === 'textarea' || largeur > 9.6) return false;
  if (['date', 'montant', 'entier', 'decimal', 'calcule', 'statut'].includes(champ.type)) return true;
  if (champ.type === 'select') {
    const k = String(champ.cle ?? '').toLowerCase();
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
  for (const m of String(champ.libelle ?? '').matchAll(/\(([^)]*)\)/gu)) {
    const dedans = m[1].trim();
    if (dedans !== '' && !MENTIONS_SANS_AIDE.has(dedans.toLowerCase())) return majusculeInitiale(dedans);
  }
  if (estChampMontant(champ.cle, champ.type)) return 'Chiffres uniquement (espaces auto)';
  if (champ.type === 'calcule') return 'Calcul automatique en temps réel';
  if (champ.type === 'select' || champ.type === 'statut') return 'Choisir une option';
  if (champ.type === 'textarea') return 'Notes facultatives';
  return `Renseigner : ${base.toLowerCase()}`;
}

const largeurAvecMarque = (label: string, obligatoire?: boolean) =>
  largeurEstimee(obligatoire ? `${label} *` : label);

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
export function libellesFormulaire(champs: readonly ChampLibelle[], devise: string = DEVISE_DEFAUT):
  Record<string, PresentationChamp> {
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
      p = { ...p, label, largeurEmEstimee, compatibleDemiColonne: demi,
        compatibleTiersColonne: tiersColonne(c, largeurEmEstimee, demi) };
    }
    resultat[c.cle] = p;
  });
  return resultat;
}

/** Label used in one-line summaries (WhatsApp). */
export function libelleResume(champ: ChampLibelle): string {
  if (estChampKilometrage(champ.cle, champ.libelle ?? '')) return 'Kilométrage';
  const complet = libelleComplet(champ);
  const t = raccourcirLibelle(complet.replace(/\([^)]*\)/gu, '').replace(/\s+/gu, ' ').trim());
  return t === '' ? complet : t;
}

// ------------------------------------------------------------- width profiles and rows

const CLES_PLEINES = ['observation', 'commentaire', 'remarque', 'note_long', 'notes_long', 'notelong', 'noteslong',
  'description_long', 'descriptionlong', 'protocole', 'programme_detail', 'programmedetail', 'consignes',
  'bibliographie'];
const CLES_COMPACTES = new Set(['age', 'coefficient', 'coef', 'credit', 'credits', 'credit_ects', 'credits_ects',
  'credit_valides', 'credits_valides', 'seuil', 'seuil_alerte', 'seuil_mini', 'quantite', 'quantite_stock', 'qte',
  'effectif', 'effectif_presents', 'nouveaux_visiteurs', 'taille_foyer', 'duree', 'duree_jours', 'duree_minutes',
  'heures', 'heures_prevues', 'temps_compose', 'note', 'note_obtenue', 'note_visee', 'taux', 'pourcent',
  'pourcentage', 'rang', 'etage', 'places', 'chambres', 'pax', 'score', 'code_postal', 'cp']);
const NOMBRE_NON_COMPACT = ['kilometr', 'compteur', 'annee', 'surface', 'superficie', 'montant', 'prix', 'cout',
  'valeur', 'budget', 'solde', 'reste', 'verse', 'attendu', 'salaire', 'loyer', 'taxe'];
const CLES_ETENDUES = ['nom_complet', 'nom_prenom', 'client_nom', 'patient_nom', 'conducteur_nom', 'nom_patient',
  'nom_client', 'nom_fidele', 'nom_organisme', 'nom_structure', 'signataire_nom', 'chauffeur', 'beneficiaire',
  'employe', 'salarie', 'fidele', 'responsable', 'prescripteur', 'enseignant', 'designation', 'intitule', 'libelle',
  'motif', 'sujet', 'theme', 'objet', 'formation', 'matiere', 'medicament', 'article', 'prestation', 'evenement',
  'email', 'courriel'];
const LISTE_GENEREUSE = ['adresse', 'rue', 'avenue', 'boulevard', 'voie', 'lieu', 'emplacement', 'etablissement',
  'universite', 'centre', 'organisme', 'prestataire', 'fournisseur', 'grossiste', 'bailleur', 'compagnie', 'hotel',
  'destination', 'consulat', 'departement', 'ministere', 'classe_therapeutique', 'categorie', 'rubrique', 'poste',
  'volet', 'bloc', 'service', 'guichet', 'chapitre', 'procedure', 'itineraire', 'trajet', 'bien', 'logement',
  'immeuble', 'fonction', 'signataire_fonction', 'mutuelle', 'entite'];
const CLES_MODEREES = ['ville', 'commune', 'localite', 'quartier', 'cellule', 'pays', 'zone', 'telephone', 'tel',
  'whatsapp', 'date', 'statut', 'etat', 'mode_', 'sens', 'type_', 'session', 'serie', 'niveau', 'salle', 'amphi',
  'rayon', 'creneau', 'plaque', 'immatriculation', 'lot', 'code', 'ref', 'reference', 'numero', 'num', 'matricule',
  'civilite', 'sexe', 'genre', 'pin', 'identifiant', 'kilometr', 'surface', 'superficie'];

const motDans = (texte: string, mot: string) => rx(`${DEBUT}${mot}${FIN}`).test(texte);

/** Width profile of a field in the form grid. */
export function profilChamp(champ: ChampLibelle): Profil {
  const k = String(champ.cle ?? '').toLowerCase();
  const libelle = String(champ.libelle ?? '');
  if (champ.type === 'textarea' || CLES_PLEINES.some((m) => k.includes(m))) return 'pleine_largeur';
  if (CLES_COMPACTES.has(k) || /^(?:nb|nombre)_[a-z0-9_]+$/.test(k) || /(?<![\p{L}\p{N}])[aâ]ge(?![\p{L}\p{N}])/iu.test(libelle)) {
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
  if (CLES_MODEREES.some((m) => k.includes(m))
    || ['ville', 'commune', 'localité', 'téléphone'].some((m) => motDans(libelle, m))) return 'modere';
  return champ.court ? 'modere' : 'genereux';
}

interface Place { cle: string; profil: Profil; poids: number }

/** Whole percentages of one row from its weights. */
export function pourcentagesLigne(poids: readonly number[]): number[] {
  if (poids.length === 1) return [100];
  const total = poids.reduce((a, b) => a + b, 0);
  if (total === 100) return [...poids];
  const exacts = poids.map((w) => (w * 100) / total);
  const parts = exacts.map((e) => Math.max(10, Math.floor(e)));
  let somme = parts.reduce((a, b) => a + b, 0);
  if (somme < 100) {
    const ordre = poids.map((_, i) => i).sort((a, b) =>
      (exacts[b] - Math.floor(exacts[b])) - (exacts[a] - Math.floor(exacts[a])) || poids[b] - poids[a] || a - b);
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
export function colonnesTelephone(champs: readonly ChampLibelle[], devise: string = DEVISE_DEFAUT):
  Record<string, ColonneTelephone> {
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
