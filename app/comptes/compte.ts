// The account record of the `comptes` store.

export interface Compte {
  id: string;
  identifiant: string;
  nom_affiche: string;
  nom_complet: string;
  role: string;
  sel_hex: string;
  pin_hash_hex: string;
  mot_de_passe_hash_hex?: string;
  actif: boolean;
  cree_le: string;
  premier_acces?: unknown;
  express_wifi?: unknown;
  reconnect_secret?: string;
  telephone_whatsapp?: string;
  [cle: string]: unknown;
}
