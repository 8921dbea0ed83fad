// The shell's side of team work on the principal: collaborators' changes are applied
// whatever screen shows, from the moment a session opens until it closes or the device
// becomes a team device; a record changed on both sides goes to the conflict dialog, and
// the owner's choice is written one version above both.
import { useCallback, useEffect, useRef } from 'react';
import { useCoquille } from '../coquille/contexte';
import type { ChoixConflit, EntreeConflit } from '../donnees/conflits';
import { brancher, debrancher } from '../equipe/equipe';

export function useEquipePrincipal(secondaire: boolean, etatWifiDemarrage: unknown) {
  const { recompter, rechargerComptes, ajouterConflits, identite, utilisateur } = useCoquille();
  const identiteRef = useRef(identite);
  identiteRef.current = identite;

  useEffect(() => {
    if (secondaire) return;
    void brancher(
      { recompter, rechargerComptes, ajouterConflits, identite: () => identiteRef.current },
      etatWifiDemarrage,
    ).catch(() => {
      /* the team screen shows the server as stopped */
    });
    // Locked or gone: the host keeps the changes it received until the next pull.
    return debrancher;
  }, [secondaire, recompter, rechargerComptes, ajouterConflits, etatWifiDemarrage]);

  /** The owner's choice on a record changed here and by a collaborator: written as a package conflict is. */
  const resoudreConflitPrincipal = useCallback(
    async (e: EntreeConflit, choix: ChoixConflit) => {
      const { resoudreConflitPaquet } = await import('../synchro/resolution');
      await resoudreConflitPaquet(e, choix, utilisateur || 'proprietaire');
      await recompter();
    },
    [utilisateur, recompter],
  );

  return { resoudreConflitPrincipal };
}
