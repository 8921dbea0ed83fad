// Deleting records: the confirmation asked, the deletion run once however often it is
// confirmed, and what follows it.
import { useRef, useState } from 'react';
import { useCoquille } from '../coquille/contexte';
import { supprimer, type ContexteEcriture } from './canal';

export interface DemandeSuppression {
  ids: string[];
  /** What the confirmation names: "cette fiche (…)", a record's name, or the selection's count. */
  libelle: string;
}

interface Parametres {
  ecriture: ContexteEcriture;
  peutSupprimer: boolean;
  informer: (message: string | null) => void;
  /** The identifiers actually deleted (some, on a refusal from the principal). */
  surSupprimees: (ids: string[]) => void;
}

export interface SuppressionFiches {
  /** The confirmation open, or null. */
  demande: DemandeSuppression | null;
  demander: (ids: string[], libelle: string) => void;
  confirmer: () => Promise<void>;
  annuler: () => void;
}

export function useSuppressionFiches({
  ecriture,
  peutSupprimer,
  informer,
  surSupprimees,
}: Parametres): SuppressionFiches {
  const { donneesModifiees } = useCoquille();
  const [demande, setDemande] = useState<DemandeSuppression | null>(null);
  const enCours = useRef(false);

  const demander = (ids: string[], libelle: string) => {
    if (!peutSupprimer) {
      informer("Votre rôle ne permet pas la suppression d'enregistrements.");
      return;
    }
    if (ids.length > 0) setDemande({ ids, libelle });
  };

  const confirmer = async () => {
    // A second confirmation while the first runs would journal the deletion twice.
    if (!demande || enCours.current) return;
    enCours.current = true;
    let r: Awaited<ReturnType<typeof supprimer>>;
    try {
      r = await supprimer(ecriture, demande.ids);
    } finally {
      enCours.current = false;
    }
    if (!r.ok && r.message === undefined) return; // nothing applied: the dialog stays as it was
    setDemande(null);
    surSupprimees(r.supprimes);
    if (r.supprimes.length > 0) donneesModifiees();
    informer(r.ok ? `${demande.ids.length} élément(s) supprimé(s) définitivement.` : (r.message ?? null));
  };

  return { demande, demander, confirmer, annuler: () => setDemande(null) };
}
