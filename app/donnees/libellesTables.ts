// The three tables that turn a descriptor label into a short form label: exact keys,
// ordered patterns, then rewriting rules. Patterns match accented letters and their
// bare forms alike.

// ------------------------------------------------------------- pattern helpers

const ACCENTS: Record<string, string> = {
  é: '[ée]',
  è: '[èe]',
  ê: '[êe]',
  ë: '[ëe]',
  à: '[àa]',
  â: '[âa]',
  ç: '[çc]',
  ô: '[ôo]',
  î: '[îi]',
  ï: '[ïi]',
  û: '[ûu]',
  ù: '[ùu]',
  œ: '(?:œ|oe)',
};
/** Case-insensitive pattern in which every accented letter also matches its bare form. */
export function rx(source: string, drapeaux = 'iu'): RegExp {
  return new RegExp(
    source.replace(/[éèêëàâçôîïûùœ]/g, (c) => ACCENTS[c]),
    drapeaux,
  );
}
// Start of a word: not preceded by a letter or a digit.
export const DEBUT = '(?<![\\p{L}\\p{N}])';
// End of a word.
export const FIN = '(?![\\p{L}\\p{N}])';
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

const PART = (qui: string) =>
  `(?:(?:%|pourcentage|part)\\s+(?:du\\s+)?${qui}\\s*(?:\\(\\s*%\\s*\\)|%)?|${qui}\\s*(?:\\(\\s*%\\s*\\)|%))`;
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
  [
    rx(`^(?:date\\s+(?:de\\s+|d${APOS}\\s*)?)?(?:fin|expiration)\\s+(?:de\\s+l${APOS}\\s*|d${APOS}\\s*)?assurance$`),
    'Fin assurance',
  ],
  [
    rx('^(?:date\\s+(?:de\\s+)?(?:fin\\s+(?:de\\s+)?)?|fin\\s+(?:de\\s+)?)?(?:la\\s+)?visite\\s+technique$'),
    'Fin visite tech.',
  ],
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
export const MENTION_DEVISE = new RegExp(`\\s*\\(\\s*${DEVISES}[^)]*\\)`, 'giu');

/** The 24 rewriting rules, applied in order. */
export const REECRITURES: ReadonlyArray<readonly [RegExp, string]> = [
  [MENTION_DEVISE, ''],
  [/\s*\([^)]{9,}\)/gu, ''],
  [rx(`${DEBUT}Moyenne\\s+indicative\\s*/\\s*jour\\s+ouvré`, 'giu'), 'Moyenne / jour ouvré'],
  [
    rx(
      '\\s*\\([^)]*(?:si\\s|modifiable|anti-doublon|aucune faute|facultatif|obligatoire|auto|calcul|exemple|ex\\.|non une)[^)]*\\)',
      'giu',
    ),
    '',
  ],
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
