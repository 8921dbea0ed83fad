// Roles and what each one may do. Any unknown role value is treated as a reader.

export type Role = 'proprietaire' | 'gestionnaire' | 'operateur' | 'lecteur';

export interface Capacites {
  peutEcrire: boolean;
  peutSupprimer: boolean;
  peutGererEquipe: boolean;
  peutGererParametres: boolean;
  peutVoirAudit: boolean;
}

const TABLE: Record<Role, { libelle: string; capacites: Capacites }> = {
  proprietaire: {
    libelle: 'Propriétaire',
    capacites: {
      peutEcrire: true,
      peutSupprimer: true,
      peutGererEquipe: true,
      peutGererParametres: true,
      peutVoirAudit: true,
    },
  },
  gestionnaire: {
    libelle: 'Gestionnaire',
    capacites: {
      peutEcrire: true,
      peutSupprimer: true,
      peutGererEquipe: false,
      peutGererParametres: false,
      peutVoirAudit: true,
    },
  },
  operateur: {
    libelle: 'Opérateur',
    capacites: {
      peutEcrire: true,
      peutSupprimer: false,
      peutGererEquipe: false,
      peutGererParametres: false,
      peutVoirAudit: false,
    },
  },
  lecteur: {
    libelle: 'Lecteur',
    capacites: {
      peutEcrire: false,
      peutSupprimer: false,
      peutGererEquipe: false,
      peutGererParametres: false,
      peutVoirAudit: false,
    },
  },
};

export const ROLES: readonly Role[] = ['proprietaire', 'gestionnaire', 'operateur', 'lecteur'];

export function normaliserRole(role: unknown): Role {
  return typeof role === 'string' && Object.prototype.hasOwnProperty.call(TABLE, role) ? (role as Role) : 'lecteur';
}

export function capacitesRole(role: unknown): Capacites {
  return { ...TABLE[normaliserRole(role)].capacites };
}

export function libelleRole(role: unknown): string {
  return TABLE[normaliserRole(role)].libelle;
}
