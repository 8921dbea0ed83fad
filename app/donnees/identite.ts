// Business identity (printed on every document) and the supported countries.
import { requete, transaction, lireCle } from './base';
import { ajouterJournalDans } from './journal';

export interface Structure {
  nomOrganisme: string;
  niveaux: string[];
  paysCode: string;
  devise: string;
  mentionsDroite: string;
  villeSignature: string;
  signataireTitre: string;
  signataireNom: string;
  signataireFonction: string;
  afficherLogo: boolean;
  apposerSignature: boolean;
  apposerCachet: boolean;
  logoDataUrl?: string;
  signatureDataUrl?: string;
  cachetDataUrl?: string;
}

export const STRUCTURE_DEFAUT: Readonly<Structure> = Object.freeze({
  nomOrganisme: 'Mon Entreprise',
  niveaux: [],
  paysCode: 'CG',
  devise: 'FCFA',
  mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
  villeSignature: 'Brazzaville',
  signataireTitre: '',
  signataireNom: '',
  signataireFonction: 'Le Responsable',
  afficherLogo: false,
  apposerSignature: false,
  apposerCachet: false,
});

export interface Pays {
  nom: string;
  code: string;
  indicatif: string;
  devise: string;
  deviseAffichee: string;
}

const p = (nom: string, code: string, indicatif: string, devise: string, deviseAffichee: string): Pays => ({
  nom,
  code,
  indicatif,
  devise,
  deviseAffichee,
});

export const PAYS: readonly Pays[] = [
  p('Cameroun', 'CM', '+237', 'XAF', 'FCFA'),
  p('République centrafricaine', 'CF', '+236', 'XAF', 'FCFA'),
  p('République du Congo', 'CG', '+242', 'XAF', 'FCFA'),
  p('Gabon', 'GA', '+241', 'XAF', 'FCFA'),
  p('Tchad', 'TD', '+235', 'XAF', 'FCFA'),
  p('Bénin', 'BJ', '+229', 'XOF', 'FCFA'),
  p('Burkina Faso', 'BF', '+226', 'XOF', 'FCFA'),
  p("Côte d'Ivoire", 'CI', '+225', 'XOF', 'FCFA'),
  p('Mali', 'ML', '+223', 'XOF', 'FCFA'),
  p('Niger', 'NE', '+227', 'XOF', 'FCFA'),
  p('Sénégal', 'SN', '+221', 'XOF', 'FCFA'),
  p('Togo', 'TG', '+228', 'XOF', 'FCFA'),
  p('République démocratique du Congo', 'CD', '+243', 'CDF', 'CDF'),
];

/** Country by code; an unknown code gives the Republic of the Congo. */
export function paysParCode(code: string | null | undefined): Pays {
  return PAYS.find((x) => x.code === code) ?? PAYS[2];
}

export function libellePays(pays: Pays): string {
  return `${pays.nom} (${pays.indicatif} — ${pays.deviseAffichee})`;
}

/** Stored keys win, missing keys take the default. */
export function fusionnerIdentite(stockee: unknown): Structure {
  const objet = stockee && typeof stockee === 'object' && !Array.isArray(stockee) ? stockee : {};
  return { ...STRUCTURE_DEFAUT, niveaux: [...STRUCTURE_DEFAUT.niveaux], ...(objet as Partial<Structure>) };
}

// The identity in force, so that amounts and documents read it without a store trip.
let courante: Structure = fusionnerIdentite(null);

export function identiteCourante(): Structure {
  return courante;
}

export async function lireIdentite(): Promise<Structure> {
  const ligne = await lireCle<{ cle: string; valeur?: unknown }>('parametres', 'structure');
  courante = fusionnerIdentite(ligne?.valeur);
  return courante;
}

/** Writes the whole identity and its "MAJ_PARAMETRES" journal entry together. */
export async function enregistrerIdentite(identite: Structure, utilisateur: string): Promise<Structure> {
  const complete = fusionnerIdentite(identite);
  courante = complete;
  await transaction(['parametres', 'journal'], 'readwrite', async (tx) => {
    await requete(tx.objectStore('parametres').put({ cle: 'structure', valeur: complete }));
    await ajouterJournalDans(tx, utilisateur, 'MAJ_PARAMETRES', 'structure', complete.nomOrganisme);
  });
  return complete;
}
