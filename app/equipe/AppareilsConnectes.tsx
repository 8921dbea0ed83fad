// Devices connected to the team server, each of which the owner can cut off at once.
import { Bouton } from '../commun/ui/Bouton';
import { useCoquille } from '../coquille/contexte';
import { libelleRole } from '../comptes/roles';
import { retirerAppareil } from './actions';
import { definirMessageEquipe } from './equipe';
import type { SessionWifi } from './serveurWifi';

const heure = (ms: number) =>
  new Date(ms).toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: false });

export function AppareilsConnectes({ sessions }: { sessions: readonly SessionWifi[] }) {
  const { utilisateur } = useCoquille();
  return (
    <section className="v-carte e-carte" aria-labelledby="equipe-connectes">
      <h2 id="equipe-connectes">Collaborateurs connectés ({sessions.length})</h2>
      {sessions.length === 0 ? (
        <p className="v-doux">
          Aucun collaborateur connecté pour l'instant. Invitez un membre ci-dessous en saisissant son nom et son rôle.
        </p>
      ) : (
        <div className="e-table e-table--cartes">
          <table role="table">
            <thead role="rowgroup">
              <tr role="row">
                <th role="columnheader" scope="col">
                  Collaborateur
                </th>
                <th role="columnheader" scope="col">
                  Rôle
                </th>
                <th role="columnheader" scope="col">
                  Appareil
                </th>
                <th role="columnheader" scope="col">
                  Dernière activité
                </th>
                <th role="columnheader" scope="col">
                  Action
                </th>
              </tr>
            </thead>
            <tbody role="rowgroup">
              {sessions.map((s) => (
                <tr role="row" key={s.token}>
                  <td role="cell" data-libelle="Collaborateur">
                    {s.nom_complet} ({s.identifiant})
                  </td>
                  <td role="cell" data-libelle="Rôle">
                    {libelleRole(s.role)}
                  </td>
                  <td role="cell" data-libelle="Appareil">
                    {s.device_label}
                  </td>
                  <td role="cell" data-libelle="Dernière activité">
                    {heure(Number(s.derniere_activite_ms))}
                  </td>
                  <td role="cell" data-libelle="Action">
                    <Bouton onClick={async () => definirMessageEquipe(await retirerAppareil(s, utilisateur))}>
                      Retirer
                    </Bouton>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
